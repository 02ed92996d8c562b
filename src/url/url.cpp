// The getters of Url: views into the serialisation, and the origin.
#include "url/url.hpp"

#include "url/ascii.hpp"
#include "url/scheme.hpp"

namespace keluna::url {
namespace {

// `begin` must not pass the end of `s`, or substr throws, which would end the program in a
// noexcept getter. An `end` below `begin` wraps to a huge length and yields the rest of the
// buffer.
std::string_view slice(const std::string& s, std::size_t begin, std::size_t end) {
    return std::string_view(s).substr(begin, end - begin);
}

}  // namespace

std::string_view Url::href() const noexcept {
    return buffer_;
}

std::string_view Url::scheme() const noexcept {
    return slice(buffer_, 0, layout_.scheme_end);
}

bool Url::is_special() const noexcept {
    return detail::is_special(static_cast<detail::SchemeType>(layout_.scheme_type));
}

std::string_view Url::username() const noexcept {
    if (layout_.host_kind == HostKind::absent)
        return {};
    return slice(buffer_, layout_.scheme_end + 3, layout_.username_end);
}

std::string_view Url::password() const noexcept {
    if (layout_.host_kind == HostKind::absent || layout_.host_start <= layout_.username_end + 1) {
        return {};
    }
    return slice(buffer_, layout_.username_end + 1, layout_.host_start - 1);
}

HostKind Url::host_kind() const noexcept {
    return layout_.host_kind;
}

// An empty host gives an empty view, and only an absent one gives nullopt.
std::optional<std::string_view> Url::host() const noexcept {
    if (layout_.host_kind == HostKind::absent)
        return std::nullopt;
    return slice(buffer_, layout_.host_start, layout_.host_end);
}

std::optional<std::uint16_t> Url::port() const noexcept {
    if (!layout_.has_port)
        return std::nullopt;
    return layout_.port;
}

// The path ends at '?' if there is a query, otherwise at '#', otherwise at the end of the buffer.
std::string_view Url::pathname() const noexcept {
    std::size_t end = buffer_.size();
    if (layout_.search_start != kAbsent) {
        end = layout_.search_start;
    } else if (layout_.hash_start != kAbsent) {
        end = layout_.hash_start;
    }
    return slice(buffer_, layout_.pathname_start, end);
}

bool Url::has_opaque_path() const noexcept {
    return layout_.opaque_path;
}

std::optional<std::string_view> Url::query() const noexcept {
    if (layout_.search_start == kAbsent)
        return std::nullopt;
    const std::size_t end = layout_.hash_start != kAbsent ? layout_.hash_start : buffer_.size();
    return slice(buffer_, layout_.search_start + 1, end);
}

std::optional<std::string_view> Url::fragment() const noexcept {
    if (layout_.hash_start == kAbsent)
        return std::nullopt;
    return slice(buffer_, layout_.hash_start + 1, buffer_.size());
}

std::string Url::origin() const {
    using detail::SchemeType;
    switch (static_cast<SchemeType>(layout_.scheme_type)) {
        case SchemeType::http:
        case SchemeType::https:
        case SchemeType::ws:
        case SchemeType::wss:
        case SchemeType::ftp: {
            std::string out(scheme());
            out.append("://");
            out.append(slice(buffer_, layout_.host_start, layout_.pathname_start));
            return out;
        }
        default:
            break;
    }
    // A blob URL takes the origin of the URL in its path. Only http and https are accepted inside,
    // so the recursion stops after one level.
    if (scheme() == "blob") {
        const auto inner = parse(pathname());
        if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
            return inner->origin();
        }
    }
    return "null";
}

std::string Url::protocol() const {
    std::string out(scheme());
    out.push_back(':');
    return out;
}

std::string Url::host_and_port() const {
    if (layout_.host_kind == HostKind::absent)
        return {};
    return std::string(slice(buffer_, layout_.host_start, layout_.pathname_start));
}

// Merges an absent and an empty host into ""; host_kind() tells them apart.
std::string_view Url::hostname() const noexcept {
    return host().value_or(std::string_view{});
}

std::string Url::port_text() const {
    std::string out;
    if (layout_.has_port)
        detail::append_decimal(out, layout_.port);
    return out;
}

// A missing query and a bare '?' both give "", so use query() where the difference matters.
std::string Url::search() const {
    const auto q = query();
    if (!q || q->empty())
        return {};
    std::string out("?");
    out.append(*q);
    return out;
}

// Likewise, a bare '#' gives "", and fragment() keeps the distinction.
std::string Url::hash() const {
    const auto f = fragment();
    if (!f || f->empty())
        return {};
    std::string out("#");
    out.append(*f);
    return out;
}

}  // namespace keluna::url
