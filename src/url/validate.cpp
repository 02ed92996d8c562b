// A check of a Url's internal layout against its serialisation, for the tests and the fuzz
// targets: every offset in range and in order, each delimiter where the layout says it is.
#include <string>

#include "url/ascii.hpp"
#include "url/url_builder.hpp"

namespace keluna::url {

// Walks the serialisation from left to right, comparing the text in buffer_ with the offsets and
// flags in layout_, and returns a message for the first mismatch. The order of the checks matters:
// the offsets of the scheme and the authority are proved to be in range before later steps index
// or cut the text with them. The authority follows one of two sets of rules, chosen by whether
// host_kind is absent. Nothing is modified, and nullopt means that no check failed.
std::optional<std::string> Url::validate() const {
    const Layout& l = layout_;
    const std::string_view s = buffer_;
    const auto fail = [](std::string what) { return std::optional<std::string>(std::move(what)); };
    if (s.empty()) {
        // A default-constructed Url: nothing but the zeroed layout.
        if (l.scheme_end != 0 || l.host_end != 0 || l.pathname_start != 0 ||
            l.search_start != kAbsent || l.hash_start != kAbsent || l.host_kind != HostKind::absent)
            return fail("an empty URL with a layout");
        return std::nullopt;
    }
    // kAbsent doubles as the mark of a missing query or fragment, so no real offset may reach it.
    if (s.size() >= kAbsent)
        return fail("longer than an offset can address");

    // Scheme: an ASCII letter, then lower-case scheme characters, then ':'.
    if (l.scheme_end == 0 || l.scheme_end >= s.size() || s[l.scheme_end] != ':')
        return fail("the scheme does not end in ':'");
    // An upper-case first letter passes here and is refused by the loop below.
    if (!detail::is_alpha(s[0]))
        return fail("the scheme does not start with a letter");
    for (std::size_t i = 0; i < l.scheme_end; ++i) {
        if (!detail::has_class(s[i], detail::kSchemeChar) || (s[i] >= 'A' && s[i] <= 'Z'))
            return fail("the scheme holds a character other than a-z, 0-9, '+', '-' and '.'");
    }
    // The cached type must be right before it is used below to look up the default port.
    if (l.scheme_type != static_cast<std::uint8_t>(detail::classify_scheme(scheme())))
        return fail("the scheme's type is not that of its name");

    // Authority: "//" [username [":" password] "@"] host [":" port], or nothing.
    if (!(l.scheme_end < l.username_end || l.host_kind == HostKind::absent) ||
        l.username_end > l.host_start || l.host_start > l.host_end ||
        l.host_end > l.pathname_start || l.pathname_start > s.size())
        return fail("the offsets of the authority are out of order");
    // Without a host the three authority offsets collapse onto the index after the colon:
    // "mailto:x" has scheme_end 6 and the others at 7.
    if (l.host_kind == HostKind::absent) {
        if (l.username_end != l.scheme_end + 1 || l.host_start != l.username_end ||
            l.host_end != l.host_start || l.has_port)
            return fail("a URL without a host has an authority");
        // In "sc:/.//x" host_end is 3 and pathname_start 5, so the two-byte gap is the marker and
        // the path is "//x".
        const bool marker = l.pathname_start == l.host_end + 2;
        if (marker && s.substr(l.host_end, 2) != "/.")
            return fail("the path marker is not \"/.\"");
        if (!marker && l.pathname_start != l.host_end)
            return fail("text between the scheme and the path");
        // The view runs on past the path, which is harmless: a '?' or '#' cannot match either
        // slash.
        const bool needs_marker = !l.opaque_path && s.substr(l.pathname_start).starts_with("//");
        if (marker != needs_marker)
            return fail(marker ? "a path marker that is not needed" : "a missing path marker");
    } else {
        if (s.substr(l.scheme_end + 1, 2) != "//" || l.username_end < l.scheme_end + 3)
            return fail("the authority does not start with \"//\"");
        const bool credentials = l.host_start > l.username_end;
        if (credentials) {
            if (s[l.host_start - 1] != '@')
                return fail("the credentials do not end in '@'");
            if (l.host_start > l.username_end + 1 && s[l.username_end] != ':')
                return fail("the password does not start with ':'");
            if (l.host_start == l.username_end + 1 && l.username_end == l.scheme_end + 3)
                return fail("an '@' without a username or password");
        }
        const std::string_view host = s.substr(l.host_start, l.host_end - l.host_start);
        // Once this holds, an IPv6 host is not empty, so front() and back() below are valid.
        if ((l.host_kind == HostKind::empty) != host.empty())
            return fail("the host's kind does not match its text");
        if (l.host_kind == HostKind::ipv6 && (host.front() != '[' || host.back() != ']'))
            return fail("an IPv6 host without brackets");
        for (char c : host) {
            if (c == '/' || c == '?' || c == '#' || c == '@' ||
                (c == ':' && l.host_kind != HostKind::ipv6))
                return fail("the host holds a delimiter");
        }
        // The expected port text is rebuilt from the number and compared with the whole gap before
        // the path, which also refuses leading zeros and stray text. Without a port it stays
        // empty, so the path must start at host_end.
        std::string port;
        if (l.has_port) {
            port = ':';
            detail::append_decimal(port, l.port);
            if (static_cast<int>(l.port) ==
                detail::default_port(static_cast<detail::SchemeType>(l.scheme_type)))
                return fail("the scheme's default port is written out");
        }
        if (s.substr(l.host_end, l.pathname_start - l.host_end) != port)
            return fail("the text after the host is not the port");
    }

    // Path, query, fragment.
    const std::size_t path_end = l.search_start != kAbsent ? l.search_start
                                 : l.hash_start != kAbsent ? l.hash_start
                                                           : s.size();
    if (path_end < l.pathname_start)
        return fail("the path ends before it starts");
    // search_start and hash_start have not been checked against the size yet; substr cuts an
    // excessive length at the end of the text.
    const std::string_view path = s.substr(l.pathname_start, path_end - l.pathname_start);
    if (l.opaque_path && l.host_kind != HostKind::absent)
        return fail("an opaque path after a host");
    if (!l.opaque_path && !path.empty() && path.front() != '/')
        return fail("a path of segments that does not start with '/'");
    if (!l.opaque_path && path.empty() && is_special())
        return fail("a special URL without a path");
    // This also catches a delimiter that the layout does not record: if search_start is kAbsent in
    // "sc:/a?b", the path runs to the end and holds the '?'.
    if (path.find_first_of("?#") != std::string_view::npos)
        return fail("the path holds '?' or '#'");
    if (l.search_start != kAbsent) {
        if (l.search_start >= s.size() || s[l.search_start] != '?')
            return fail("the query does not start with '?'");
        if (l.hash_start != kAbsent && l.hash_start < l.search_start)
            return fail("the fragment comes before the query");
        const std::size_t end = l.hash_start != kAbsent ? l.hash_start : s.size();
        // A further '?' is ordinary query text, but the first '#' has to be the one at hash_start.
        if (s.substr(l.search_start + 1, end - l.search_start - 1).find('#') !=
            std::string_view::npos)
            return fail("the query holds '#'");
    }
    if (l.hash_start != kAbsent && (l.hash_start >= s.size() || s[l.hash_start] != '#'))
        return fail("the fragment does not start with '#'");
    // This covers the whole text, whatever the component; a space (0x20) is accepted, DEL and
    // non-ASCII bytes are not.
    for (char c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return fail("a byte that is not printable ASCII");
    }
    return std::nullopt;
}

}  // namespace keluna::url
