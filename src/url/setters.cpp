// The setters of Url: each runs the parser state the Standard names for it ("state override")
// and rebuilds the serialisation around the changed component.
#include "url/ascii.hpp"
#include "url/host.hpp"
#include "url/path.hpp"
#include "url/percent_encode.hpp"
#include "url/url.hpp"
#include "url/url_builder.hpp"

namespace keluna::url {
namespace {

using namespace detail;

SchemeType scheme_type_of(const Url& url) {
    return static_cast<SchemeType>(UrlBuilder::layout(url).scheme_type);
}

bool includes_credentials(const Url& url) {
    return !url.username().empty() || !url.password().empty();
}

// These URLs have nowhere to put a username, password or port, so the setters for those leave them
// unchanged.
bool cannot_have_credentials_or_port(const Url& url) {
    return url.host_kind() == HostKind::absent || url.host_kind() == HostKind::empty ||
           scheme_type_of(url) == SchemeType::file;
}

// The port state with a state override: leading digits, then anything. nullopt when the value
// does not start with a digit or the number does not fit in 16 bits.
std::optional<std::uint32_t> leading_port(std::string_view value) {
    std::size_t i = 0;
    std::uint32_t port = 0;
    while (i < value.size() && is_digit(value[i])) {
        // The cap stops a long run of digits from overflowing: at 100000 the next step is at most
        // 1000009 before it is capped again, and the result still fails the 65535 test. "8080abc"
        // gives 8080.
        port =
            std::min<std::uint32_t>(port * 10 + static_cast<std::uint32_t>(value[i] - '0'), 100000);
        ++i;
    }
    if (i == 0 || port > 65535)
        return std::nullopt;
    return port;
}

// A default port is stored as no port at all: 443 with https gives nullopt. Types without a
// default compare with -1, which no port equals.
std::optional<std::uint16_t> without_default(std::uint32_t port, SchemeType type) {
    if (static_cast<int>(port) == default_port(type))
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

}  // namespace

// Parses into a separate object, so a failure leaves this Url as it was. Unlike the other setters,
// it also works on an empty Url.
bool Url::set_href(std::string_view value) {
    auto parsed = parse(value);
    if (!parsed)
        return false;
    *this = std::move(*parsed);
    return true;
}

// A value that is refused leaves the Url unchanged, without any report to the caller.
void Url::set_protocol(std::string_view value) {
    if (buffer_.empty())
        return;
    std::string storage;
    const std::string_view v = remove_tab_newline(value, storage);
    // The value followed by ':' runs through the scheme start and scheme states.
    if (v.empty() || !is_alpha(v[0]))
        return;
    std::size_t end = 1;
    while (end < v.size() && has_class(v[end], kSchemeChar))
        ++end;
    // Text after a ':' is ignored, so "https:foo" sets "https", while "ht/tp" is refused.
    if (end < v.size() && v[end] != ':')
        return;
    std::string scheme(v.substr(0, end));
    for (char& c : scheme)
        c = to_lower(c);
    const SchemeType type = classify_scheme(scheme);
    const SchemeType current = scheme_type_of(*this);
    // Special and non-special schemes follow different host and path rules, so a switch between
    // them would leave components that do not fit the new scheme.
    if (detail::is_special(current) != detail::is_special(type))
        return;
    // A file URL cannot hold credentials or a port.
    if ((includes_credentials(*this) || port()) && type == SchemeType::file)
        return;
    if (current == SchemeType::file && host_kind() == HostKind::empty)
        return;
    Components c = decompose(*this);
    c.scheme = scheme;
    c.scheme_type = type;
    if (c.port && static_cast<int>(*c.port) == default_port(type))
        c.port.reset();
    assemble(*this, c);
}

// The userinfo set includes ':', '@' and '/', so the value cannot move the boundaries of the other
// components. Tabs and newlines are escaped here, not removed. An empty value clears the username.
void Url::set_username(std::string_view value) {
    if (buffer_.empty() || cannot_have_credentials_or_port(*this))
        return;
    std::string encoded;
    append_percent_encoded(encoded, value, EncodeSet::userinfo);
    Components c = decompose(*this);
    c.username = encoded;
    assemble(*this, c);
}

void Url::set_password(std::string_view value) {
    if (buffer_.empty() || cannot_have_credentials_or_port(*this))
        return;
    std::string encoded;
    append_percent_encoded(encoded, value, EncodeSet::userinfo);
    Components c = decompose(*this);
    // An empty password makes assemble drop the ':' too, and the '@' as well when there is no
    // username.
    c.password = encoded;
    assemble(*this, c);
}

namespace {

// The host state (or hostname state) with a state override.
void set_host_component(Url& url, std::string_view value, bool hostname_only) {
    if (url.href().empty() || url.has_opaque_path())
        return;
    std::string storage;
    const std::string_view v = remove_tab_newline(value, storage);
    const SchemeType type = scheme_type_of(url);
    Components c = decompose(url);
    std::string host;

    if (type == SchemeType::file) {
        // The file host state: a host up to the first '/', '\', '?' or '#'.
        const std::string_view buffer = v.substr(0, v.find_first_of("/\\?#"));
        // A file URL may have an empty host, so an empty value clears the host instead of being
        // refused.
        if (buffer.empty()) {
            c.host_kind = HostKind::empty;
        } else {
            const auto kind = parse_host(host, buffer, false);
            if (!kind)
                return;
            c.host_kind = *kind;
            // For file URLs "localhost" means the same as no host name and is stored as empty.
            if (host == "localhost") {
                host.clear();
                c.host_kind = HostKind::empty;
            }
        }
        c.host = host;
        assemble(url, c);
        return;
    }

    const bool special = is_special(type);
    // Colons inside brackets belong to an IPv6 address: in "[::1]:80" the scan stops at index 5,
    // not at the first ':'.
    bool inside_brackets = false;
    std::size_t i = 0;
    for (; i < v.size(); ++i) {
        const char ch = v[i];
        if ((ch == ':' && !inside_brackets) || ch == '/' || ch == '?' || ch == '#' ||
            (special && ch == '\\')) {
            break;
        }
        if (ch == '[')
            inside_brackets = true;
        if (ch == ']')
            inside_brackets = false;
    }
    const std::string_view buffer = v.substr(0, i);
    const bool port_follows = i < v.size() && v[i] == ':';
    if (port_follows) {
        // A hostname followed by ':' is refused as a whole; it is not cut at the colon.
        if (buffer.empty() || hostname_only)
            return;
    } else {
        if (special && buffer.empty())
            return;
        // A non-special URL may have an empty host, but not while it has credentials or a port
        // that depend on one.
        if (buffer.empty() && (includes_credentials(url) || url.port()))
            return;
    }
    const auto kind = parse_host(host, buffer, !special);
    if (!kind)
        return;
    c.host_kind = *kind;
    c.host = host;
    // When no valid port follows, as in "h:", the old port stays. A default port, such as "h:80"
    // on http, clears it.
    if (port_follows) {
        // The host is set even when the port state then fails.
        if (const auto port = leading_port(v.substr(i + 1)))
            c.port = without_default(*port, type);
    }
    assemble(url, c);
}

}  // namespace

void Url::set_host(std::string_view value) {
    set_host_component(*this, value, false);
}

void Url::set_hostname(std::string_view value) {
    set_host_component(*this, value, true);
}

void Url::set_port(std::string_view value) {
    if (buffer_.empty() || cannot_have_credentials_or_port(*this))
        return;
    Components c = decompose(*this);
    // Tested before tabs and newlines are removed: an empty value deletes the port, while one made
    // only of tabs has no digit and changes nothing.
    if (value.empty()) {
        c.port.reset();
    } else {
        std::string storage;
        const auto port = leading_port(remove_tab_newline(value, storage));
        if (!port)
            return;
        c.port = without_default(*port, scheme_type_of(*this));
    }
    assemble(*this, c);
}

void Url::set_pathname(std::string_view value) {
    if (buffer_.empty() || has_opaque_path())
        return;
    std::string storage;
    const std::string_view v = remove_tab_newline(value, storage);
    const SchemeType type = scheme_type_of(*this);
    // With state_override set, '?' and '#' do not end the path; they are escaped into it.
    const PathOptions options{detail::is_special(type), type == SchemeType::file, true};
    std::string path;
    // The path start state with a state override.
    if (options.special) {
        // One leading slash is skipped because parse_path writes a '/' before each segment itself.
        // An empty value still makes one pass and gives "/".
        const std::size_t start = (!v.empty() && (v[0] == '/' || v[0] == '\\')) ? 1 : 0;
        parse_path(path, 0, v, start, options);
    } else if (!v.empty()) {
        // In a non-special URL a backslash is an ordinary path character. "//x" keeps its empty
        // first segment, and assemble adds the path marker if there is no host.
        parse_path(path, 0, v, v[0] == '/' ? 1 : 0, options);
    } else if (host_kind() == HostKind::absent) {
        // With a host, an empty path can stay empty; without one, a '/' is written so that the
        // path is not lost.
        path.push_back('/');
    }
    Components c = decompose(*this);
    c.path = path;
    assemble(*this, c);
}

void Url::set_search(std::string_view value) {
    if (buffer_.empty())
        return;
    // "" removes the query together with its '?', while "?" leaves an empty query and keeps the
    // '?'.
    if (value.empty()) {
        set_query(std::nullopt);
        return;
    }
    if (value.front() == '?')
        value.remove_prefix(1);
    std::string storage;
    set_query(remove_tab_newline(value, storage));
}

void Url::set_hash(std::string_view value) {
    if (buffer_.empty())
        return;
    // As with the query, "" removes the fragment and "#" leaves an empty one.
    if (value.empty()) {
        set_fragment(std::nullopt);
        return;
    }
    if (value.front() == '#')
        value.remove_prefix(1);
    std::string storage;
    set_fragment(remove_tab_newline(value, storage));
}

// nullopt removes the query; an empty view keeps a bare '?'. Tabs and newlines are escaped here,
// since set_search is where they are removed. The value is encoded before assemble replaces the
// buffer, so it may be a view into this Url.
void Url::set_query(std::optional<std::string_view> value) {
    if (buffer_.empty())
        return;
    std::string encoded;
    Components c = decompose(*this);
    if (value) {
        // The special set also escapes the apostrophe.
        append_percent_encoded(encoded, *value,
                               is_special() ? EncodeSet::special_query : EncodeSet::query);
        c.query = encoded;
    } else {
        c.query.reset();
    }
    assemble(*this, c);
}

void Url::set_fragment(std::optional<std::string_view> value) {
    if (buffer_.empty())
        return;
    std::string encoded;
    Components c = decompose(*this);
    if (value) {
        append_percent_encoded(encoded, *value, EncodeSet::fragment);
        c.fragment = encoded;
    } else {
        c.fragment.reset();
    }
    assemble(*this, c);
}

}  // namespace keluna::url
