// What the program relies on from the URL parser, as tables of cases.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "url/search_params.hpp"
#include "url/url.hpp"

namespace {

using keluna::url::HostKind;
using keluna::url::origin_of;
using keluna::url::parse;
using keluna::url::Url;

constexpr std::nullopt_t kAbsent = std::nullopt;

struct ParseCase {
    const char* name;
    const char* input;
    const char* base;  // nullptr: none
    const char* href;
    const char* scheme;
    std::optional<std::string_view> host;
    HostKind host_kind;
    std::optional<std::uint16_t> port;
    const char* pathname;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

const ParseCase kParseCases[] = {
    {"SchemeLowerCased", "HTTPS://portal.example/", nullptr, "https://portal.example/", "https",
     "portal.example", HostKind::domain, kAbsent, "/", kAbsent, kAbsent},
    {"CustomSchemeLowerCased", "Com.Solvanta.KELUNA:auth/callback", nullptr,
     "com.solvanta.keluna:auth/callback", "com.solvanta.keluna", kAbsent, HostKind::absent, kAbsent,
     "auth/callback", kAbsent, kAbsent},
    {"SpecialHostLowerCasedAndPunycoded", "https://Bücher.EXAMPLE/", nullptr,
     "https://xn--bcher-kva.example/", "https", "xn--bcher-kva.example", HostKind::domain, kAbsent,
     "/", kAbsent, kAbsent},
    {"SpecialHostPercentDecoded", "https://ex%41mple.com/", nullptr, "https://example.com/",
     "https", "example.com", HostKind::domain, kAbsent, "/", kAbsent, kAbsent},
    {"NonSpecialHostKeepsCase", "sc://ExAmple.COM/x", nullptr, "sc://ExAmple.COM/x", "sc",
     "ExAmple.COM", HostKind::opaque, kAbsent, "/x", kAbsent, kAbsent},
    {"DotSegmentsResolved", "https://a.example/b/./c/../d/%2e%2E/e", nullptr,
     "https://a.example/b/e", "https", "a.example", HostKind::domain, kAbsent, "/b/e", kAbsent,
     kAbsent},
    {"RelativeReferenceResolved", "../x?y", "https://a.example/b/c/d", "https://a.example/b/x?y",
     "https", "a.example", HostKind::domain, kAbsent, "/b/x", "y", kAbsent},
    {"PercentEscapesKept", "https://a.example/%7Efoo%2F?%41=%zz#%42", nullptr,
     "https://a.example/%7Efoo%2F?%41=%zz#%42", "https", "a.example", HostKind::domain, kAbsent,
     "/%7Efoo%2F", "%41=%zz", "%42"},
    {"ApostropheEscapedInSpecialQuery", "https://a.example/?x='y'", nullptr,
     "https://a.example/?x=%27y%27", "https", "a.example", HostKind::domain, kAbsent, "/",
     "x=%27y%27", kAbsent},
    {"ApostropheKeptInNonSpecialQuery", "com.solvanta.keluna://auth/callback?x='y'", nullptr,
     "com.solvanta.keluna://auth/callback?x='y'", "com.solvanta.keluna", "auth", HostKind::opaque,
     kAbsent, "/callback", "x='y'", kAbsent},
    {"BareQuestionMarkIsEmptyQuery", "https://a.example/?", nullptr, "https://a.example/?", "https",
     "a.example", HostKind::domain, kAbsent, "/", "", kAbsent},
    {"BareHashIsEmptyFragment", "https://a.example/#", nullptr, "https://a.example/#", "https",
     "a.example", HostKind::domain, kAbsent, "/", kAbsent, ""},
    {"Ipv6InBracketsCompressed", "http://[0:0:0:0:0:0:0:1]:8080/", nullptr, "http://[::1]:8080/",
     "http", "[::1]", HostKind::ipv6, 8080, "/", kAbsent, kAbsent},
    {"Ipv4ShortHexForm", "http://0x7f.1/", nullptr, "http://127.0.0.1/", "http", "127.0.0.1",
     HostKind::ipv4, kAbsent, "/", kAbsent, kAbsent},
    {"TrailingDotKept", "https://example.com./", nullptr, "https://example.com./", "https",
     "example.com.", HostKind::domain, kAbsent, "/", kAbsent, kAbsent},
    {"UserInfoAndPort", "https://us er:p@ss@h.example:8443/", nullptr,
     "https://us%20er:p%40ss@h.example:8443/", "https", "h.example", HostKind::domain, 8443, "/",
     kAbsent, kAbsent},
    {"DefaultPortDropped", "https://h.example:443/", nullptr, "https://h.example/", "https",
     "h.example", HostKind::domain, kAbsent, "/", kAbsent, kAbsent},
    {"OpaquePath", "com.solvanta.keluna:auth/callback?code=1#s", nullptr,
     "com.solvanta.keluna:auth/callback?code=1#s", "com.solvanta.keluna", kAbsent, HostKind::absent,
     kAbsent, "auth/callback", "code=1", "s"},
    {"EmptyHost", "com.solvanta.keluna:///callback", nullptr, "com.solvanta.keluna:///callback",
     "com.solvanta.keluna", "", HostKind::empty, kAbsent, "/callback", kAbsent, kAbsent},
    {"AbsentHostWithPath", "com.solvanta.keluna:/callback", nullptr,
     "com.solvanta.keluna:/callback", "com.solvanta.keluna", kAbsent, HostKind::absent, kAbsent,
     "/callback", kAbsent, kAbsent},
    {"PathMarkerKeepsEmptyFirstSegment", "web+demo:/.//not-a-host/", nullptr,
     "web+demo:/.//not-a-host/", "web+demo", kAbsent, HostKind::absent, kAbsent, "//not-a-host/",
     kAbsent, kAbsent},
    {"FileDriveLetter", "file:///C|/x/../..", nullptr, "file:///C:/", "file", "", HostKind::empty,
     kAbsent, "/C:/", kAbsent, kAbsent},
    {"WhitespaceStrippedAndRemoved", " \t https://a.exa\nmple/p\tq \x01", nullptr,
     "https://a.example/pq", "https", "a.example", HostKind::domain, kAbsent, "/pq", kAbsent,
     kAbsent},
    {"InvalidUtf8Replaced", "https://a.example/\xC3(\xFF?\xE2\x82", nullptr,
     "https://a.example/%EF%BF%BD(%EF%BF%BD?%EF%BF%BD", "https", "a.example", HostKind::domain,
     kAbsent, "/%EF%BF%BD(%EF%BF%BD", "%EF%BF%BD", kAbsent},
};

TEST(UrlParse, ComponentsTable) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.name);
        std::optional<Url> base;
        if (c.base != nullptr)
            base = parse(c.base);
        const auto url = parse(c.input, base ? &*base : nullptr);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->href(), c.href);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->host_kind(), c.host_kind);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->pathname(), c.pathname);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->fragment(), c.fragment);
        // The serialisation parses back to itself.
        const auto again = parse(url->href());
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->href(), url->href());
    }
}

TEST(UrlParse, FailuresAreValues) {
    const char* const failures[] = {
        "",                               // nothing, and no base
        "auth/callback",                  // relative without a base
        "https://ex ample.org/",          // forbidden domain code point
        "https://exa%23mple.org/",        // the same once percent-decoded
        "https://[::1/",                  // unclosed IPv6
        "https://h.example:65536/",       // port out of range
        "https://h.example:8o/",          // port not a number
        "https://user@/x",                // credentials without a host
        "https://1.2.3.4.5/",             // ends in a number, but not IPv4
        "https://\xE2\x80\x8D.example/",  // CheckJoiners
        "sc://a b/",                      // forbidden host code point in an opaque host
        "https://%ef%b7%90/",             // a noncharacter once decoded
    };
    for (const char* input : failures) {
        EXPECT_FALSE(parse(input).has_value()) << input;
    }
    const auto opaque = parse("mailto:x@y");
    ASSERT_TRUE(opaque.has_value());
    EXPECT_FALSE(parse("x", &*opaque).has_value());
    EXPECT_EQ(parse("#f", &*opaque)->href(), "mailto:x@y#f");
}

TEST(UrlGetters, ApiForms) {
    const auto url = parse("https://u:p@portal.example:8443/a?b=1#c");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->protocol(), "https:");
    EXPECT_EQ(url->username(), "u");
    EXPECT_EQ(url->password(), "p");
    EXPECT_EQ(url->host_and_port(), "portal.example:8443");
    EXPECT_EQ(url->hostname(), "portal.example");
    EXPECT_EQ(url->port_text(), "8443");
    EXPECT_EQ(url->search(), "?b=1");
    EXPECT_EQ(url->hash(), "#c");
    EXPECT_EQ(url->origin(), "https://portal.example:8443");

    const auto bare = parse("https://portal.example/?#");
    EXPECT_EQ(bare->search(), "");
    EXPECT_EQ(bare->hash(), "");
    EXPECT_EQ(bare->query(), "");
    EXPECT_EQ(bare->fragment(), "");
}

TEST(UrlGetters, Origin) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://portal.example:443/x", "https://portal.example"},
        {"http://[::1]:8080/", "http://[::1]:8080"},
        {"blob:https://portal.example/uuid", "https://portal.example"},
        {"blob:ftp://host/path", "null"},
        {"file:///etc/hosts", "null"},
        {"com.solvanta.keluna://auth/callback", "null"},
    };
    for (const auto& [input, origin] : cases) {
        EXPECT_EQ(parse(input)->origin(), origin) << input;
        EXPECT_EQ(origin_of(input), origin) << input;
    }
    // What does not parse has an opaque origin, as a document from nowhere would.
    for (const char* input : {"", "portal.example/x", "https://", "https://exa mple/"}) {
        EXPECT_EQ(origin_of(input), "null") << input;
    }
}

TEST(UrlSetters, QueryAndFragment) {
    auto url = parse("https://portal.example/");
    ASSERT_TRUE(url.has_value());
    url->set_pathname("/");
    url->set_query("code='1'%20");
    EXPECT_EQ(url->href(), "https://portal.example/?code=%271%27%20");
    url->set_query(std::string_view(""));
    EXPECT_EQ(url->href(), "https://portal.example/?");
    EXPECT_EQ(url->query(), "");
    url->set_query(std::nullopt);
    EXPECT_EQ(url->href(), "https://portal.example/");
    EXPECT_EQ(url->query(), std::nullopt);

    url->set_fragment("state=a b#c");
    EXPECT_EQ(url->href(), "https://portal.example/#state=a%20b#c");
    url->set_query("x#y");  // the query goes before the fragment, its '#' escaped
    EXPECT_EQ(url->href(), "https://portal.example/?x%23y#state=a%20b#c");
    url->set_fragment(std::string_view(""));
    EXPECT_EQ(url->href(), "https://portal.example/?x%23y#");
    url->set_fragment(std::nullopt);
    EXPECT_EQ(url->href(), "https://portal.example/?x%23y");

    auto custom = parse("com.solvanta.keluna://auth/callback");
    custom->set_query("code='1'");
    EXPECT_EQ(custom->href(), "com.solvanta.keluna://auth/callback?code='1'");
    auto opaque = parse("com.solvanta.keluna:auth/callback");
    opaque->set_query("a b");
    opaque->set_fragment("s");
    EXPECT_EQ(opaque->href(), "com.solvanta.keluna:auth/callback?a%20b#s");
}

TEST(UrlSetters, SearchAndHashFollowTheApi) {
    auto url = parse("https://portal.example/p?old#frag");
    url->set_search("?new'");
    EXPECT_EQ(url->href(), "https://portal.example/p?new%27#frag");
    url->set_search("");
    EXPECT_EQ(url->href(), "https://portal.example/p#frag");
    url->set_hash("#top");
    EXPECT_EQ(url->href(), "https://portal.example/p#top");
    url->set_hash("");
    EXPECT_EQ(url->href(), "https://portal.example/p");
}

// Each setter rebuilds the layout; the getters after it are the check.
TEST(UrlSetters, ComponentsStayInPlace) {
    auto url = parse("https://u:p@h.example:8443/a/b?q#f");
    url->set_username("");
    EXPECT_EQ(url->href(), "https://:p@h.example:8443/a/b?q#f");
    EXPECT_EQ(url->username(), "");
    EXPECT_EQ(url->password(), "p");
    url->set_password("");
    EXPECT_EQ(url->href(), "https://h.example:8443/a/b?q#f");
    url->set_username("n@me");
    EXPECT_EQ(url->username(), "n%40me");
    EXPECT_EQ(url->password(), "");
    url->set_port("443");
    EXPECT_EQ(url->port(), std::nullopt);
    url->set_host("OTHER.example:9000");
    EXPECT_EQ(url->host(), "other.example");
    EXPECT_EQ(url->port(), 9000);
    url->set_hostname("x.example:1");  // a port is not a hostname: ignored
    EXPECT_EQ(url->hostname(), "other.example");
    url->set_pathname("c/./d/..");
    EXPECT_EQ(url->pathname(), "/c/");
    url->set_protocol("wss");
    EXPECT_EQ(url->href(), "wss://n%40me@other.example:9000/c/?q#f");
    url->set_protocol("sc");  // special to non-special: ignored
    EXPECT_EQ(url->scheme(), "wss");
    EXPECT_EQ(url->query(), "q");
    EXPECT_EQ(url->fragment(), "f");
}

TEST(UrlSetters, PathMarkerFollowsTheHost) {
    auto url = parse("sc:/a");
    url->set_pathname("//x");
    EXPECT_EQ(url->href(), "sc:/.//x");
    EXPECT_EQ(url->pathname(), "//x");
    url->set_host("h");
    EXPECT_EQ(url->href(), "sc://h//x");
    EXPECT_EQ(url->pathname(), "//x");
}

TEST(UrlSetters, IgnoredWhereTheStandardIgnoresThem) {
    auto opaque = parse("com.solvanta.keluna:auth/callback");
    opaque->set_host("h");
    opaque->set_pathname("/x");
    opaque->set_username("u");
    EXPECT_EQ(opaque->href(), "com.solvanta.keluna:auth/callback");

    auto file = parse("file:///etc/hosts");
    file->set_port("8080");
    file->set_username("u");
    EXPECT_EQ(file->href(), "file:///etc/hosts");

    auto url = parse("https://portal.example/");
    EXPECT_FALSE(url->set_href("not a url"));
    EXPECT_EQ(url->href(), "https://portal.example/");
    EXPECT_TRUE(url->set_href("https://other.example/x"));
    EXPECT_EQ(url->href(), "https://other.example/x");

    Url empty;
    empty.set_pathname("/x");
    empty.set_query("q");
    EXPECT_EQ(empty.href(), "");
}

TEST(DomainToAscii, NonStrict) {
    using keluna::url::domain_to_ascii;
    EXPECT_EQ(domain_to_ascii("EXAMPLE.com"), "example.com");
    EXPECT_EQ(domain_to_ascii("xn--a"), "xn--a");  // ASCII is only lower-cased
    EXPECT_EQ(domain_to_ascii("faß.de"), "xn--fa-hia.de");
    EXPECT_EQ(domain_to_ascii("a\xC2\xAD"
                              "b"),
              "ab");  // soft hyphen ignored
    EXPECT_EQ(domain_to_ascii(""), std::nullopt);
    EXPECT_EQ(domain_to_ascii("\xC2\xAD"), std::nullopt);  // maps to nothing
    EXPECT_EQ(domain_to_ascii("a b"), std::nullopt);
    EXPECT_EQ(domain_to_ascii("\xFF.com"), std::nullopt);  // ill-formed UTF-8
}

TEST(SearchParams, CallbackQuery) {
    const auto url = parse("com.solvanta.keluna://auth/callback?code=4%2F0A&state=a+b&flag&=v");
    const auto params = keluna::url::parse_search_params(url->query().value_or(""));
    const keluna::url::SearchParams expected = {
        {"code", "4/0A"}, {"state", "a b"}, {"flag", ""}, {"", "v"}};
    EXPECT_EQ(params, expected);
    EXPECT_EQ(keluna::url::serialize_search_params({{"a b", "1&2"}, {"~", "\xE2\x80\xBD"}}),
              "a+b=1%262&%7E=%E2%80%BD");
}

}  // namespace
