// Building a serialised URL and its layout from components, and the "/." path marker.
#include "url/ascii.hpp"
#include "url/url_builder.hpp"

namespace keluna::url::detail {

namespace {

std::uint32_t u32(std::size_t value) {
    return static_cast<std::uint32_t>(value);
}

// Without a host, a path such as "//x" written right after "web:" would read back as a host. The
// marker makes it "web:/.//x".
bool needs_path_marker(HostKind host, bool opaque_path, std::string_view path) {
    return host == HostKind::absent && !opaque_path && path.size() >= 2 && path[0] == '/' &&
           path[1] == '/';
}

}  // namespace

// The getters used here return views into the buffer of `url`, so that buffer must not change
// while such views are in use.
Components decompose(const Url& url) {
    const auto& l = UrlBuilder::layout(url);
    Components c;
    c.scheme = url.scheme();
    c.scheme_type = static_cast<SchemeType>(l.scheme_type);
    c.username = url.username();
    c.password = url.password();
    c.host_kind = l.host_kind;
    c.host = url.hostname();
    c.port = url.port();
    c.path = url.pathname();
    c.opaque_path = l.opaque_path;
    c.query = url.query();
    c.fragment = url.fragment();
    return c;
}

// On false, `url` is untouched: the size is checked before anything is written, and the result is
// built in a separate Url that replaces it at the end. Views into the old buffer therefore stay
// readable while the new one is filled.
bool assemble(Url& url, const Components& c) {
    // An upper bound: 1 for ':' and 2 for "/.". A host adds 2 for "//", 2 for the ':' and '@' of
    // the credentials, and 6 for a port such as ":65535".
    std::size_t total = c.scheme.size() + 1 + c.path.size() + 2;
    if (c.host_kind != HostKind::absent) {
        total += 2 + c.username.size() + c.password.size() + 2 + c.host.size() + 6;
    }
    if (c.query)
        total += 1 + c.query->size();
    if (c.fragment)
        total += 1 + c.fragment->size();
    // Offsets are 32-bit and kAbsent marks a missing query or fragment, so no real offset may
    // reach it.
    if (total >= UrlBuilder::kAbsent)
        return false;

    Url fresh;
    std::string& out = UrlBuilder::buffer(fresh);
    auto& l = UrlBuilder::layout(fresh);
    out.reserve(total);
    out.append(c.scheme);
    l.scheme_end = u32(out.size());
    l.scheme_type = static_cast<std::uint8_t>(c.scheme_type);
    out.push_back(':');
    l.host_kind = c.host_kind;
    if (c.host_kind != HostKind::absent) {
        out.append("//");
        out.append(c.username);
        l.username_end = u32(out.size());
        // An empty password writes no ':'. The password getter relies on this, comparing
        // host_start with username_end to see whether there is one.
        if (!c.password.empty()) {
            out.push_back(':');
            out.append(c.password);
        }
        if (!c.username.empty() || !c.password.empty())
            out.push_back('@');
        l.host_start = u32(out.size());
        out.append(c.host);
        l.host_end = u32(out.size());
        if (c.port) {
            out.push_back(':');
            append_decimal(out, *c.port);
            l.has_port = true;
            l.port = *c.port;
        }
    } else {
        // With no host the three offsets coincide just after the scheme's ':', where a path marker
        // would go.
        l.username_end = l.host_start = l.host_end = u32(out.size());
    }
    if (needs_path_marker(c.host_kind, c.opaque_path, c.path))
        out.append("/.");
    // Taken after the marker, so that pathname() does not include "/.".
    l.pathname_start = u32(out.size());
    l.opaque_path = c.opaque_path;
    out.append(c.path);
    if (c.query) {
        l.search_start = u32(out.size());
        out.push_back('?');
        out.append(*c.query);
    }
    if (c.fragment) {
        l.hash_start = u32(out.size());
        out.push_back('#');
        out.append(*c.fragment);
    }
    url = std::move(fresh);
    return true;
}

void fix_path_marker(Url& url) {
    auto& l = UrlBuilder::layout(url);
    if (l.host_kind != HostKind::absent || l.opaque_path)
        return;
    std::string& out = UrlBuilder::buffer(url);
    const std::string_view path = url.pathname();
    const bool needed = needs_path_marker(l.host_kind, l.opaque_path, path);
    // In "web:/.//x" host_end is 4 and pathname_start is 6; without a marker the two are equal.
    const bool present = l.pathname_start == l.host_end + 2;
    if (needed == present)
        return;
    if (needed) {
        out.insert(l.host_end, "/.");
    } else {
        out.erase(l.host_end, 2);
    }
    // kAbsent must not be shifted, or a missing query or fragment would seem to have an offset.
    const auto shift = [&](std::uint32_t& offset) {
        if (offset != UrlBuilder::kAbsent)
            offset = needed ? offset + 2 : offset - 2;
    };
    shift(l.pathname_start);
    shift(l.search_start);
    shift(l.hash_start);
}

// The result views either `input` or `storage`, so both must outlive it. `storage` is written only
// when there is something to remove.
std::string_view remove_tab_newline(std::string_view input, std::string& storage) {
    std::size_t i = 0;
    while (i < input.size() && !has_class(input[i], kTabOrNewline))
        ++i;
    if (i == input.size())
        return input;
    storage.assign(input.data(), i);
    for (; i < input.size(); ++i) {
        if (!has_class(input[i], kTabOrNewline))
            storage.push_back(input[i]);
    }
    return storage;
}

}  // namespace keluna::url::detail
