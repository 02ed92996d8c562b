// Seeded random and mutated inputs through parse() and every setter: no crash, no hang, no
// exception, and every URL produced keeps the invariants below.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.hpp"

namespace {

using keluna::url::HostKind;
using keluna::url::Url;

const char* const kSeeds[] = {
    "https://keluna.solvanta.com/bookings/42?from=2026-01-02#summary",
    "https://accounts.google.com/o/oauth2/v2/auth?client_id=a.b&redirect_uri=x%3A%2F&state=s",
    "https://portal/auth/v1/authorize?provider=google&redirect_to=com.solvanta.keluna://cb",
    "com.solvanta.keluna://auth/callback?code=4%2F0A#state",
    "com.solvanta.keluna:auth/callback",
    "com.solvanta.keluna:///callback",
    "http://user:pass@[::ffff:1.2.3.4]:8080/a/../b/./c?d#e",
    "http://0x7f.000.1/%2e%2E/x",
    "file:///C|/x/../y",
    "file://localhost/etc",
    "web+demo:/.//not-a-host/",
    "sc://ExAmple/\\a?'#`",
    "https://faß.xn--zca.example./",
    "blob:https://a.example/uuid",
    "//a/b",
    "..\\x",
};

const char* const kBases[] = {
    "https://keluna.solvanta.com/app/page?x#y",
    "file:///C:/dir/file",
    "sc://host/a/b",
    "sc:/a/b",
    "mailto:someone",
};

// Bytes that steer the parser, weighted towards its delimiters.
constexpr std::string_view kAlphabet =
    "::://///\\\\??##@@[]%%..aAzZ09xX-+~'\" \t\n\r\x01\x7f"
    "\xC3\xA9\xE2\x80\x8D\xF0\x9F\x92\xA9\xFF\xC0\xED\xA0";

const char* const kPieces[] = {"xn--",   "0x",     "%2e",   "%2E%2e", "..",           "localhost",
                               ":65535", ":99999", "[::1]", "C|",     "\xEF\xBC\x8E", "%ef%bc%90"};

class Generator {
public:
    explicit Generator(std::uint32_t seed) : rng_(seed) {}

    std::size_t below(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }

    std::string random_bytes() {
        std::string s;
        const std::size_t length = below(48);
        for (std::size_t i = 0; i < length; ++i) {
            if (below(8) == 0) {
                s += kPieces[below(std::size(kPieces))];
            } else if (below(4) == 0) {
                s.push_back(static_cast<char>(below(256)));
            } else {
                s.push_back(kAlphabet[below(kAlphabet.size())]);
            }
        }
        return s;
    }

    std::string mutated() {
        std::string s = kSeeds[below(std::size(kSeeds))];
        const std::size_t edits = 1 + below(4);
        for (std::size_t e = 0; e < edits; ++e) {
            const std::size_t at = below(s.size() + 1);
            switch (below(4)) {
                case 0:  // insert
                    s.insert(at, random_bytes().substr(0, 1 + below(4)));
                    break;
                case 1:  // erase
                    s.erase(at, below(6));
                    break;
                case 2:  // replace one byte
                    if (at < s.size())
                        s[at] = kAlphabet[below(kAlphabet.size())];
                    break;
                default:  // duplicate a slice
                    s.insert(at, s.substr(below(s.size() + 1), below(8)));
                    break;
            }
        }
        return s;
    }

    std::string input() { return below(2) == 0 ? random_bytes() : mutated(); }

private:
    std::mt19937 rng_;
};

// The href is rebuilt from the getters, as the Standard's serialiser would write it.
std::string reassemble(const Url& url) {
    std::string out(url.scheme());
    out += ':';
    if (url.host()) {
        out += "//";
        if (!url.username().empty() || !url.password().empty()) {
            out += url.username();
            if (!url.password().empty()) {
                out += ':';
                out += url.password();
            }
            out += '@';
        }
        out += *url.host();
        if (url.port())
            out += ':' + std::to_string(*url.port());
    } else if (!url.has_opaque_path() && url.pathname().substr(0, 2) == "//") {
        out += "/.";
    }
    out += url.pathname();
    if (url.query())
        out += '?' + std::string(*url.query());
    if (url.fragment())
        out += '#' + std::string(*url.fragment());
    return out;
}

void check_invariants(const Url& url, std::string_view what) {
    const std::string_view href = url.href();
    const auto problem = url.validate();
    ASSERT_FALSE(problem.has_value()) << what << ": " << *problem << ": " << href;
    for (char c : href) {
        // Printable ASCII; spaces only stay in opaque paths.
        ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
            << what << ": not printable ASCII: " << href;
    }
    ASSERT_EQ(reassemble(url), href) << what;
    ASSERT_EQ(url.host().has_value(), url.host_kind() != HostKind::absent) << what;
    // Serialising then parsing changes nothing.
    const auto again = keluna::url::parse(href);
    ASSERT_TRUE(again.has_value()) << what << ": does not parse back: " << href;
    ASSERT_EQ(again->href(), href) << what;
}

void apply_random_setter(Url& url, Generator& gen) {
    const std::string value = gen.random_bytes();
    switch (gen.below(13)) {
        case 0:
            url.set_protocol(value);
            break;
        case 1:
            url.set_username(value);
            break;
        case 2:
            url.set_password(value);
            break;
        case 3:
            url.set_host(value);
            break;
        case 4:
            url.set_hostname(value);
            break;
        case 5:
            url.set_port(value);
            break;
        case 6:
            url.set_pathname(value);
            break;
        case 7:
            url.set_search(value);
            break;
        case 8:
            url.set_hash(value);
            break;
        case 9:
            url.set_query(value);
            break;
        case 10:
            url.set_fragment(value);
            break;
        case 11:
            url.set_query(std::nullopt);
            break;
        default:
            url.set_href(value);
            break;
    }
}

TEST(UrlBadInput, RandomAndMutatedBytes) {
    std::vector<Url> bases;
    for (const char* base : kBases)
        bases.push_back(*keluna::url::parse(base));
    Generator gen(20260102);
    constexpr int kRounds = 6000;
    int parsed = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string input = gen.input();
        const Url* base = gen.below(2) == 0 ? nullptr : &bases[gen.below(bases.size())];
        auto url = keluna::url::parse(input, base);
        if (!url)
            continue;
        ++parsed;
        check_invariants(*url, "parse");
        if (testing::Test::HasFatalFailure()) {
            FAIL() << "input " << testing::PrintToString(input) << " base "
                   << (base != nullptr ? std::string(base->href()) : "none");
        }
        for (int step = 0; step < 3; ++step) {
            const std::string before(url->href());
            apply_random_setter(*url, gen);
            check_invariants(*url, "setter");
            if (testing::Test::HasFatalFailure())
                FAIL() << "after a setter on " << before;
        }
    }
    // The generator has to reach the parser's success paths to be worth running.
    EXPECT_GT(parsed, kRounds / 4);
}

}  // namespace
