// A URL parser with the semantics of the WHATWG URL Standard.
//
// parse() never throws: any byte sequence gives a Url or std::nullopt. A Url is a value type
// (copyable, movable) holding its serialisation; the getters return views into it that stay
// valid until the Url is changed or destroyed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keluna::url {

enum class HostKind : std::uint8_t {
    absent,  // no host at all ("mailto:x", "com.solvanta.keluna:auth/callback")
    empty,   // present and empty ("file:///etc", "com.solvanta.keluna:///callback")
    domain,
    ipv4,
    ipv6,
    opaque,  // host of a non-special scheme, letter case kept
};

class Url {
public:
    // The whole serialisation ("href").
    [[nodiscard]] std::string_view href() const noexcept;

    // Scheme without the colon, always lower case.
    [[nodiscard]] std::string_view scheme() const noexcept;
    [[nodiscard]] bool is_special() const noexcept;

    [[nodiscard]] std::string_view username() const noexcept;
    [[nodiscard]] std::string_view password() const noexcept;

    [[nodiscard]] HostKind host_kind() const noexcept;
    // The serialised host (IPv6 in brackets), without the port. nullopt when the URL has no
    // host; an empty view when the host is present and empty.
    [[nodiscard]] std::optional<std::string_view> host() const noexcept;
    // The port when the URL carries one other than its scheme's default.
    [[nodiscard]] std::optional<std::uint16_t> port() const noexcept;

    // The serialised path: "/a/b" for a list of segments, the text itself for an opaque path.
    [[nodiscard]] std::string_view pathname() const noexcept;
    [[nodiscard]] bool has_opaque_path() const noexcept;

    // Query and fragment without their delimiters; nullopt when absent, "" when present and
    // empty ("https://a/?" has an empty query).
    [[nodiscard]] std::optional<std::string_view> query() const noexcept;
    [[nodiscard]] std::optional<std::string_view> fragment() const noexcept;

    // The ASCII serialisation of the origin: "https://host[:port]" for http, https, ws, wss and
    // ftp, the inner URL's origin for "blob:", otherwise "null".
    [[nodiscard]] std::string origin() const;

    // Getters of the URL interface of the Standard (the forms of its JavaScript API).
    [[nodiscard]] std::string protocol() const;                // scheme followed by ":"
    [[nodiscard]] std::string host_and_port() const;           // "host" getter: host[:port]
    [[nodiscard]] std::string_view hostname() const noexcept;  // host or ""
    [[nodiscard]] std::string port_text() const;               // "port" getter: "" or digits
    [[nodiscard]] std::string search() const;                  // "" or "?" followed by the query
    [[nodiscard]] std::string hash() const;                    // "" or "#" followed by the fragment

    // Setters of the URL interface, with the Standard's semantics (a value the Standard
    // ignores leaves the URL unchanged). set_href returns false and changes nothing when the
    // value does not parse. A default-constructed Url (empty href) ignores all setters except
    // set_href.
    bool set_href(std::string_view value);
    void set_protocol(std::string_view value);
    void set_username(std::string_view value);
    void set_password(std::string_view value);
    void set_host(std::string_view value);
    void set_hostname(std::string_view value);
    void set_port(std::string_view value);
    void set_pathname(std::string_view value);
    void set_search(std::string_view value);  // "" removes the query, a leading "?" is dropped
    void set_hash(std::string_view value);    // "" removes the fragment, a leading "#" is dropped

    // Lower-level setters: nullopt removes the component with its delimiter; a value (even an
    // empty one) becomes the component, percent-encoded with the set of this URL's scheme
    // (the special-query set, which holds the apostrophe, for special schemes). Existing
    // percent-escapes pass unchanged.
    void set_query(std::optional<std::string_view> value);
    void set_fragment(std::optional<std::string_view> value);

    // Checks the representation against the serialisation (offsets in range and in order, each
    // delimiter where the layout puts it, the scheme's type, the path marker, the port): the
    // first inconsistency found, or nullopt. For tests and fuzzing; a Url that parse() or a
    // setter made always passes.
    [[nodiscard]] std::optional<std::string> validate() const;

    friend bool operator==(const Url& a, const Url& b) noexcept { return a.href() == b.href(); }

private:
    friend struct UrlBuilder;  // the parser's access to the representation

    static constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;

    // Where the components sit in buffer_, which holds the serialisation:
    //   scheme ":" ["//" [username [":" password] "@"] host [":" port]] ["/."] path
    //   ["?" query] ["#" fragment]
    struct Layout {
        std::uint32_t scheme_end = 0;    // index of the ':' that ends the scheme
        std::uint32_t username_end = 0;  // end of the username (host_start without credentials)
        std::uint32_t host_start = 0;    // equals host_end when there is no host
        std::uint32_t host_end = 0;      // ":port" or "/." may follow up to pathname_start
        std::uint32_t pathname_start = 0;
        std::uint32_t search_start = kAbsent;  // index of '?', kAbsent without a query
        std::uint32_t hash_start = kAbsent;    // index of '#', kAbsent without a fragment
        std::uint16_t port = 0;
        bool has_port = false;
        HostKind host_kind = HostKind::absent;
        bool opaque_path = false;
        std::uint8_t scheme_type = 0;  // detail::SchemeType
    };

    std::string buffer_;
    Layout layout_;
};

// Parses `input` (UTF-8) against an optional base URL. Never throws.
[[nodiscard]] std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

// The domain-to-ASCII step of host parsing (UTS #46 with the Standard's flags), exposed for the
// conformance runner: nullopt on failure. With be_strict false (what the parser uses) an all-ASCII
// domain is only lower-cased, then an empty result or one holding a forbidden domain code point
// fails.
[[nodiscard]] std::optional<std::string> domain_to_ascii(std::string_view domain,
                                                         bool be_strict = false);

// Whether `input` parses against the optional base (same rules as parse()).
[[nodiscard]] bool can_parse(std::string_view input, const Url* base = nullptr);

// The serialised origin of `input` parsed on its own: "null", an opaque origin, when it does
// not parse.
[[nodiscard]] std::string origin_of(std::string_view input);

}  // namespace keluna::url
