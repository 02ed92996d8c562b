// The basic URL parser: scheme, authority, relative resolution against a base, file URLs. It
// writes the serialisation straight into the result's buffer, in order, and records the layout.
#include <optional>

#include "url/ascii.hpp"
#include "url/host.hpp"
#include "url/path.hpp"
#include "url/percent_encode.hpp"
#include "url/url_builder.hpp"

namespace keluna::url {
namespace {

using namespace detail;

// Narrows without a check. Each successful run ends in finish(), which refuses a buffer too long
// for the layout's offsets.
std::uint32_t u32(std::size_t value) {
    return static_cast<std::uint32_t>(value);
}

// A one-pass state machine, used for a single parse. run() picks the first state from the scheme
// and the base; each state takes an input position and returns the result of the next, down
// through path, query and fragment to finish(). States append to out_ and store offsets of its
// current end in l_, so they must run in the order of the serialisation. A false result leaves the
// Url half built, and the caller has to discard it.
class Parser {
public:
    // Needs a Url with an empty buffer: run() takes the scheme's length as its offset in out_. The
    // input and the base are only referred to and must outlive the parser.
    Parser(std::string_view input, const Url* base, Url& url)
        : in_(input),
          n_(input.size()),
          base_(base),
          out_(UrlBuilder::buffer(url)),
          l_(UrlBuilder::layout(url)),
          url_(url) {}

    bool run();

private:
    using Layout = UrlBuilder::Layout;

    bool special() const { return is_special(type_); }
    // A backslash counts as a slash only for special schemes, so type_ must be set before this is
    // called.
    bool is_slash(std::size_t p) const {
        return p < n_ && (in_[p] == '/' || (special() && in_[p] == '\\'));
    }
    bool is_any_slash(std::size_t p) const { return p < n_ && (in_[p] == '/' || in_[p] == '\\'); }
    std::size_t skip_slashes(std::size_t p) const {
        while (is_any_slash(p))
            ++p;
        return p;
    }

    const Layout& base_layout() const { return UrlBuilder::layout(*base_); }
    bool base_is_file() const {
        return base_ != nullptr &&
               static_cast<SchemeType>(base_layout().scheme_type) == SchemeType::file;
    }
    // Takes the base's serialisation up to `end` and its layout; the parts from `end` on are
    // cleared by the caller.
    void copy_base(std::uint32_t end) {
        // Replaces what is in out_, including the scheme already written; the base's text begins
        // with the same one.
        out_.assign(base_->href().substr(0, end));
        l_ = base_layout();
        l_.hash_start = UrlBuilder::kAbsent;
    }
    // The base's serialisation without its fragment.
    void copy_base_without_fragment() {
        const Layout& b = base_layout();
        copy_base(b.hash_start != UrlBuilder::kAbsent ? b.hash_start : u32(base_->href().size()));
    }
    void drop_query() {
        // The fragment is already cut off by now, so the query is the tail of the buffer and
        // truncation removes it.
        if (l_.search_start != UrlBuilder::kAbsent) {
            out_.resize(l_.search_start);
            l_.search_start = UrlBuilder::kAbsent;
        }
    }
    // A reference that keeps the base's path: the base without its fragment, then the input's
    // end, query or fragment. The parse's result when one of them settles it; otherwise the
    // base's query is gone and the caller goes on in the path.
    std::optional<bool> continue_from_base(std::size_t p) {
        copy_base_without_fragment();
        if (p >= n_)
            return finish();
        if (in_[p] == '?') {
            drop_query();
            return query_state(p + 1);
        }
        if (in_[p] == '#')
            return fragment_state(p + 1);
        drop_query();
        return std::nullopt;
    }
    // The three offsets collapse onto the current end, just behind the scheme's colon, so user
    // name and host are empty ranges.
    void set_no_host() {
        l_.username_end = l_.host_start = l_.host_end = u32(out_.size());
        l_.host_kind = HostKind::absent;
    }
    // Also the starting point for a file URL with a host: file_host_state() appends the name
    // afterwards and moves host_end.
    void set_empty_host() {
        out_.append("//");
        l_.username_end = l_.host_start = l_.host_end = u32(out_.size());
        l_.host_kind = HostKind::empty;
    }
    // Expects an empty out_, since the scheme's size is stored as its end offset, and type_
    // already set.
    void write_scheme(std::string_view scheme) {
        out_.append(scheme);
        l_.scheme_end = u32(scheme.size());
        l_.scheme_type = static_cast<std::uint8_t>(type_);
        out_.push_back(':');
    }

    bool relative_state(std::size_t p);
    bool relative_slash_state(std::size_t p);
    bool authority_state(std::size_t p);
    bool host_state(std::size_t p, std::size_t end);
    bool port_state(std::size_t p, std::size_t end);
    bool file_state(std::size_t p);
    bool file_slash_state(std::size_t p);
    bool file_host_state(std::size_t p);
    bool path_start_state(std::size_t p);
    bool path_state(std::size_t p);
    bool after_path(std::size_t p);
    bool query_state(std::size_t p);
    bool fragment_state(std::size_t p);
    bool finish();

    std::string_view in_;
    std::size_t n_;
    const Url* base_;
    std::string& out_;
    Layout& l_;
    Url& url_;
    SchemeType type_ = SchemeType::other;
};

bool Parser::run() {
    // Only a guess that saves reallocations; percent-encoding can make the output longer.
    out_.reserve(n_ + 16 + (base_ != nullptr ? base_->href().size() : 0));
    const std::size_t scheme_length = scan_scheme(in_);
    if (scheme_length != 0) {
        for (std::size_t i = 0; i < scheme_length; ++i)
            out_.push_back(to_lower(in_[i]));
        const std::string_view scheme(out_.data(), scheme_length);
        type_ = classify_scheme(scheme);
        l_.scheme_end = u32(scheme_length);
        l_.scheme_type = static_cast<std::uint8_t>(type_);
        out_.push_back(':');
        const std::size_t p = scheme_length + 1;
        // Comes before the special() branch because file URLs have their own rules for slashes,
        // hosts and drive letters.
        if (type_ == SchemeType::file)
            return file_state(p);
        if (special()) {
            if (base_ != nullptr &&
                base_->scheme() == std::string_view(out_.data(), scheme_length)) {
                // Special relative or authority state.
                if (p + 1 < n_ && in_[p] == '/' && in_[p + 1] == '/') {
                    return authority_state(skip_slashes(p + 2));
                }
                return relative_state(p);
            }
            // Any number of slashes or backslashes may precede the authority, even none, so
            // "http:h" has the host "h".
            return authority_state(skip_slashes(p));
        }
        if (p < n_ && in_[p] == '/') {
            if (p + 1 < n_ && in_[p + 1] == '/')
                return authority_state(p + 2);
            set_no_host();
            l_.pathname_start = u32(out_.size());
            return path_state(p + 1);
        }
        // No slash after a non-special scheme, as in "mailto:x": the rest is one opaque path.
        set_no_host();
        l_.pathname_start = u32(out_.size());
        l_.opaque_path = true;
        return after_path(parse_opaque_path(out_, in_, p));
    }

    // No scheme: the input is relative to the base.
    if (base_ == nullptr)
        return false;
    const Layout& b = base_layout();
    type_ = static_cast<SchemeType>(b.scheme_type);
    // An opaque path cannot be resolved against, so only a fragment is accepted: "#x" on
    // "mailto:a" gives "mailto:a#x", while an empty input fails.
    if (b.opaque_path) {
        if (n_ == 0 || in_[0] != '#')
            return false;
        copy_base_without_fragment();
        return fragment_state(1);
    }
    write_scheme(base_->scheme());
    if (type_ == SchemeType::file)
        return file_state(0);
    return relative_state(0);
}

bool Parser::relative_state(std::size_t p) {
    if (is_slash(p))
        return relative_slash_state(p + 1);
    if (const auto settled = continue_from_base(p))
        return *settled;
    // The base's query has to be gone by now, because this works on the end of the buffer. The
    // flag is false since file URLs go through file_state() instead.
    shorten_path(out_, l_.pathname_start, false);
    return path_state(p);
}

// One slash is already consumed. A second starts a new authority; otherwise the input is an
// absolute path on the base's host.
bool Parser::relative_slash_state(std::size_t p) {
    if (special() && is_any_slash(p))
        return authority_state(skip_slashes(p + 1));
    if (p < n_ && in_[p] == '/')
        return authority_state(p + 1);
    const Layout& b = base_layout();
    // The base's credentials, host and port, without its path (nor a "/." marker).
    const std::uint32_t end = b.host_kind == HostKind::absent ? b.host_end : b.pathname_start;
    copy_base(end);
    l_.pathname_start = end;
    // The copied offset would point past the shortened buffer.
    l_.search_start = UrlBuilder::kAbsent;
    return path_state(p);
}

// The authority is delimited first, so an "@" or ":" later in the path or query is not taken for
// credentials or a port.
bool Parser::authority_state(std::size_t p) {
    std::size_t end = p;
    while (end < n_) {
        const char c = in_[end];
        if (c == '/' || c == '?' || c == '#' || (c == '\\' && special()))
            break;
        ++end;
    }
    out_.append("//");
    const std::size_t user_start = out_.size();
    std::size_t host_start = p;
    const std::string_view authority = in_.substr(p, end - p);
    // The last "@" ends the credentials; earlier ones belong to them. The first colon then splits
    // them, so "u:p:q@h" has the password "p:q".
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        host_start = p + at + 1;
        if (host_start == end)
            return false;  // credentials but no host
        const std::string_view userinfo = authority.substr(0, at);
        const std::size_t colon = userinfo.find(':');
        append_percent_encoded(out_, userinfo.substr(0, colon), EncodeSet::userinfo);
        l_.username_end = u32(out_.size());
        // An empty password loses its colon: "u:@h" becomes "u@h".
        if (colon != std::string_view::npos && colon + 1 < userinfo.size()) {
            out_.push_back(':');
            append_percent_encoded(out_, userinfo.substr(colon + 1), EncodeSet::userinfo);
        }
        // Empty credentials leave no trace: both "@h" and ":@h" become "h".
        if (out_.size() != user_start)
            out_.push_back('@');
    } else {
        l_.username_end = u32(user_start);
    }
    l_.host_start = u32(out_.size());
    return host_state(host_start, end);
}

bool Parser::host_state(std::size_t p, std::size_t end) {
    bool inside_brackets = false;
    std::size_t colon = end;
    // Colons between brackets belong to an IPv6 address: in "[::1]:80" only the last one starts
    // the port.
    for (std::size_t i = p; i < end; ++i) {
        const char c = in_[i];
        if (c == ':' && !inside_brackets) {
            colon = i;
            break;
        }
        if (c == '[')
            inside_brackets = true;
        if (c == ']')
            inside_brackets = false;
    }
    const std::string_view host = in_.substr(p, colon - p);
    if (host.empty() && (colon != end || special()))
        return false;
    const auto kind = parse_host(out_, host, !special());
    if (!kind)
        return false;
    l_.host_kind = *kind;
    // Recorded before the port is written, so the port lies between host_end and pathname_start.
    l_.host_end = u32(out_.size());
    if (colon != end && !port_state(colon + 1, end))
        return false;
    return path_start_state(end);
}

bool Parser::port_state(std::size_t p, std::size_t end) {
    if (p == end)
        return true;
    std::uint32_t port = 0;
    for (std::size_t i = p; i < end; ++i) {
        if (!is_digit(in_[i]))
            return false;
        port = port * 10 + static_cast<std::uint32_t>(in_[i] - '0');
        // Checked after each digit, so the value cannot overflow, and leading zeros do no harm:
        // "00080" is 80.
        if (port > 65535)
            return false;
    }
    if (static_cast<int>(port) == default_port(type_))
        return true;
    l_.has_port = true;
    l_.port = static_cast<std::uint16_t>(port);
    out_.push_back(':');
    append_decimal(out_, port);
    return true;
}

bool Parser::file_state(std::size_t p) {
    type_ = SchemeType::file;
    l_.scheme_type = static_cast<std::uint8_t>(type_);
    if (is_any_slash(p))
        return file_slash_state(p + 1);
    if (base_is_file()) {
        if (const auto settled = continue_from_base(p))
            return *settled;
        // Without a drive letter the input resolves against the base's path; with one, as in
        // "C|/x", the base's whole path is dropped and only its host stays.
        if (!starts_with_windows_drive_letter(in_.substr(p))) {
            shorten_path(out_, l_.pathname_start, true);
        } else {
            out_.resize(l_.pathname_start);
        }
        return path_state(p);
    }
    // No file URL to resolve against: the host is empty and all the input is path, query or
    // fragment.
    set_empty_host();
    l_.pathname_start = u32(out_.size());
    return path_state(p);
}

bool Parser::file_slash_state(std::size_t p) {
    if (is_any_slash(p))
        return file_host_state(p + 1);
    if (base_is_file()) {
        const Layout& b = base_layout();
        copy_base(b.host_end);
        l_.has_port = false;
        l_.pathname_start = u32(out_.size());
        l_.search_start = UrlBuilder::kAbsent;
        const std::string_view base_path = base_->pathname();
        if (!starts_with_windows_drive_letter(in_.substr(p)) &&
            starts_with_normalized_drive_segment(base_path)) {
            out_.append(base_path.substr(0, 3));
        }
        return path_state(p);
    }
    set_empty_host();
    l_.pathname_start = u32(out_.size());
    return path_state(p);
}

bool Parser::file_host_state(std::size_t p) {
    std::size_t end = p;
    while (end < n_ && in_[end] != '/' && in_[end] != '\\' && in_[end] != '?' && in_[end] != '#') {
        ++end;
    }
    const std::string_view host = in_.substr(p, end - p);
    // Must precede parse_host(), which appends the name right behind the "//" and host_start set
    // here.
    set_empty_host();
    if (is_windows_drive_letter(host)) {
        // "file://C:/x": the drive letter starts the path; the host stays empty.
        l_.pathname_start = u32(out_.size());
        return path_state(p);
    }
    if (!host.empty()) {
        const auto kind = parse_host(out_, host, false);
        if (!kind)
            return false;
        // The comparison uses the serialised host, so "LOCALHOST" matches too. Its text is removed
        // and the kind stays empty.
        if (std::string_view(out_).substr(l_.host_start) == "localhost") {
            out_.resize(l_.host_start);
        } else {
            l_.host_kind = *kind;
        }
        l_.host_end = u32(out_.size());
    }
    return path_start_state(end);
}

bool Parser::path_start_state(std::size_t p) {
    l_.pathname_start = u32(out_.size());
    if (special()) {
        if (is_any_slash(p))
            ++p;
        return path_state(p);
    }
    if (p >= n_)
        return finish();
    if (in_[p] == '?')
        return query_state(p + 1);
    if (in_[p] == '#')
        return fragment_state(p + 1);
    if (in_[p] == '/')
        ++p;
    return path_state(p);
}

bool Parser::path_state(std::size_t p) {
    const PathOptions options{special(), type_ == SchemeType::file, false};
    return after_path(parse_path(out_, l_.pathname_start, in_, p, options));
}

// Expects the position where a path parser stopped: the end of the input, a "?" or a "#".
bool Parser::after_path(std::size_t p) {
    if (p >= n_)
        return finish();
    if (in_[p] == '?')
        return query_state(p + 1);
    return fragment_state(p + 1);  // in_[p] == '#'
}

bool Parser::query_state(std::size_t p) {
    // The offset is that of the "?" itself, which is written even when no query follows.
    l_.search_start = u32(out_.size());
    out_.push_back('?');
    std::size_t end = in_.find('#', p);
    if (end == std::string_view::npos)
        end = n_;
    append_percent_encoded(out_, in_.substr(p, end - p),
                           special() ? EncodeSet::special_query : EncodeSet::query);
    if (end < n_)
        return fragment_state(end + 1);
    return finish();
}

bool Parser::fragment_state(std::size_t p) {
    l_.hash_start = u32(out_.size());
    out_.push_back('#');
    // Takes everything to the end, so a further "#" is part of the fragment.
    append_percent_encoded(out_, in_.substr(p), EncodeSet::fragment);
    return finish();
}

bool Parser::finish() {
    // Keeps offsets below the value that means absent, with two bytes to spare for a "/." marker.
    if (out_.size() >= UrlBuilder::kAbsent - 2)
        return false;
    fix_path_marker(url_);
    return true;
}

// Strips leading and trailing C0 control or space.
std::string_view trim(std::string_view input) {
    while (!input.empty() && has_class(input.front(), kC0OrSpace))
        input.remove_prefix(1);
    while (!input.empty() && has_class(input.back(), kC0OrSpace))
        input.remove_suffix(1);
    return input;
}

}  // namespace

std::optional<Url> parse(std::string_view input, const Url* base) {
    // A base with an empty href counts as no base, so a relative input fails.
    if (base != nullptr && base->href().empty())
        base = nullptr;
    // Has to outlive "cleaned", which may refer to it.
    std::string storage;
    const std::string_view cleaned = remove_tab_newline(trim(input), storage);
    if (cleaned.size() > kMaxInputLength)
        return std::nullopt;
    // Built in place because the parser writes through references into this object; on failure it
    // is discarded with its partial contents.
    std::optional<Url> url(std::in_place);
    if (!Parser(cleaned, base, *url).run())
        return std::nullopt;
    return url;
}

// Costs as much as parse(), since the URL is fully built and thrown away.
bool can_parse(std::string_view input, const Url* base) {
    return parse(input, base).has_value();
}

// Input that does not parse yields the string "null", not an error.
std::string origin_of(std::string_view input) {
    auto parsed = parse(input);
    return parsed ? parsed->origin() : std::string("null");
}

}  // namespace keluna::url
