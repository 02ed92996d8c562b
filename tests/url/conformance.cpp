// url_conformance FILE...: runs the web-platform-tests URL data against the parser.
//
// The kind of each file is told from its content:
//   - an array of objects with "input" and "base"/"href"/"failure": parsing cases;
//   - an object keyed by attribute names: setter cases;
//   - an array of objects with "input" and "output": host cases (domain to ASCII), checked by
//     parsing "https://" + input + "/x"; for the assorted host file (not the one generated from
//     UTS #46's test file, which says so in a comment) also through the host and hostname
//     setters, as the web-platform-tests do.
// Plain strings in the data are comments. Every failing case is printed with its input; the run
// ends with "N passed, M failed" and exits 0 only when nothing failed. A missing file makes the run
// exit 77 (skipped).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "url/search_params.hpp"
#include "url/url.hpp"

namespace {

using keluna::url::Url;
using nlohmann::json;

constexpr int kSkipExitCode = 77;

// Host cases that Debian 12's ICU 72 cannot pass: its UTS #46 data is that of Unicode 15.0, and the
// data follows Unicode 15.1 to 17.0, which map or ignore code points that ICU 72 disallows (or
// maps otherwise), and assign new ones. Each is listed by its exact input with the code points at
// stake; its checks are counted as skipped when they fail, and reported when they pass.
struct KnownIcuLimit {
    std::string_view input;
    std::string_view reason;
};
const std::vector<KnownIcuLimit> kKnownIcuLimits = {
    {"look\u180Eout.net", "U+180E is ignored since Unicode 16.0, disallowed in ICU 72"},
    {"look\u206Bout.net", "U+206B is ignored since Unicode 16.0, disallowed in ICU 72"},
    {"\u04C0.com", "U+04C0 maps to U+04CF since Unicode 16.0, disallowed in ICU 72"},
    {"\U0002F868.com", "U+2F868 maps to U+36FC since Unicode 16.0, disallowed in ICU 72"},
    {"\u2183.com", "U+2183 maps to U+2184 since Unicode 16.0, disallowed in ICU 72"},
    {"\u1E9E.com", "U+1E9E maps to U+00DF since Unicode 15.1, to \"ss\" in ICU 72"},
    {"\u1E9E.foo.com", "U+1E9E maps to U+00DF since Unicode 15.1, to \"ss\" in ICU 72"},
    {"FA\u1E9E.de", "U+1E9E maps to U+00DF since Unicode 15.1, to \"ss\" in ICU 72"},
    {"FA\u1E9E.DE", "U+1E9E maps to U+00DF since Unicode 15.1, to \"ss\" in ICU 72"},
    {"\uF951\U0002F868\U0002F874\U0002F91F\U0002F95F\U0002F9BF",
     "U+2F868 maps to U+36FC since Unicode 16.0, disallowed in ICU 72"},
    {"=\u0338\u1899>\u0338.\u1109\u1169\u11BE-\u1874\u10A0",
     "Georgian capitals (U+10A0) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u2260\u1899\u226F.\uC1A3-\u1874\u10A0",
     "Georgian capitals (U+10A0) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\U0001E925\U000E016E\uFF0E\u1844\u10AE",
     "Georgian capitals (U+10AE) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\U0001E925\U000E016E.\u1844\u10AE",
     "Georgian capitals (U+10AE) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\U0001E903\U000E016E.\u1844\u10AE",
     "Georgian capitals (U+10AE) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\U0001E903.\u1844\u10AE",
     "Georgian capitals (U+10AE) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\U0001E903\U000E016E\uFF0E\u1844\u10AE",
     "Georgian capitals (U+10AE) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\U0001E925.\u1844\u10AE",
     "Georgian capitals (U+10AE) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u00DF\uFF61\U000102F3\u10AC\u0FB8",
     "Georgian capitals (U+10AC) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u00DF\u3002\U000102F3\u10AC\u0FB8",
     "Georgian capitals (U+10AC) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"SS\u3002\U000102F3\u10AC\u0FB8",
     "Georgian capitals (U+10AC) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"Ss\u3002\U000102F3\u10AC\u0FB8",
     "Georgian capitals (U+10AC) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"SS.\U000102F3\u10AC\u0FB8",
     "Georgian capitals (U+10AC) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"Ss.\U000102F3\u10AC\u0FB8",
     "Georgian capitals (U+10AC) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"SS\uFF61\U000102F3\u10AC\u0FB8",
     "Georgian capitals (U+10AC) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"Ss\uFF61\U000102F3\u10AC\u0FB8",
     "Georgian capitals (U+10AC) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10BA\U000102F8\U000E0104\u3002\U0001D7DD\uD7F6\u103A",
     "Georgian capitals (U+10BA) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10BA\U000102F8\U000E0104\u30025\uD7F6\u103A",
     "Georgian capitals (U+10BA) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10BA\U000102F8.5\uD7F6\u103A",
     "Georgian capitals (U+10BA) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\uA846\u3002\u2183\u0FB5\uB1AE-",
     "U+2183 maps to U+2184 since Unicode 16.0, disallowed in ICU 72"},
    {"\uA846\u3002\u2183\u0FB5\u1102\u116A\u11C1-",
     "U+2183 maps to U+2184 since Unicode 16.0, disallowed in ICU 72"},
    {"\u2132\u17D2.=\u0338", "U+2132 maps to U+214E since Unicode 16.0, disallowed in ICU 72"},
    {"\u2132\u17D2.\u2260", "U+2132 maps to U+214E since Unicode 16.0, disallowed in ICU 72"},
    {"\uA9D0\u04C0\u1BAA\u08F6\uFF0E\uB235",
     "U+04C0 maps to U+04CF since Unicode 16.0, disallowed in ICU 72"},
    {"\uA9D0\u04C0\u1BAA\u08F6\uFF0E\u1102\u116F\u11BC",
     "U+04C0 maps to U+04CF since Unicode 16.0, disallowed in ICU 72"},
    {"\uA9D0\u04C0\u1BAA\u08F6.\uB235",
     "U+04C0 maps to U+04CF since Unicode 16.0, disallowed in ICU 72"},
    {"\uA9D0\u04C0\u1BAA\u08F6.\u1102\u116F\u11BC",
     "U+04C0 maps to U+04CF since Unicode 16.0, disallowed in ICU 72"},
    {"\u3002\u3002\u10A3\u226F",
     "Georgian capitals (U+10A3) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u3002\u3002\u10A3>\u0338",
     "Georgian capitals (U+10A3) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u06B9\uFF0E\u1873\u115F", "U+115F is ignored since Unicode 16.0, disallowed in ICU 72"},
    {"\u06B9.\u1873\u115F", "U+115F is ignored since Unicode 16.0, disallowed in ICU 72"},
    {"SS\uAAF6\u18A5.\u22B6\u10C1\u10B6",
     "Georgian capitals (U+10C1) map to lower case since Unicode 16.0, disallowed in ICU 72; "
     "Georgian capitals (U+10B6) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"Ss\uAAF6\u18A5.\u22B6\u10C1\u2D16",
     "Georgian capitals (U+10C1) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10BA.\u03A3",
     "Georgian capitals (U+10BA) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10BA.\u03C2",
     "Georgian capitals (U+10BA) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10BA.\u03C3",
     "Georgian capitals (U+10BA) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10A1\u755D.<\u0338",
     "Georgian capitals (U+10A1) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10A1\u755D.\u226E",
     "Georgian capitals (U+10A1) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\U0001F57C\uFF0E\uFFA0", "U+FFA0 is ignored since Unicode 16.0, disallowed in ICU 72"},
    {"\U0001F57C.\u1160", "U+1160 is ignored since Unicode 16.0, disallowed in ICU 72"},
    {"\u03C2\u10C5\u3002\u075A",
     "Georgian capitals (U+10C5) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u03A3\u10C5\u3002\u075A",
     "Georgian capitals (U+10C5) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u03A3\u10C5.\u075A",
     "Georgian capitals (U+10C5) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\U00010A57.\u10A9\u10B5",
     "Georgian capitals (U+10A9) map to lower case since Unicode 16.0, disallowed in ICU 72; "
     "Georgian capitals (U+10B5) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\U00010A57.\u10A9\u2D15",
     "Georgian capitals (U+10A9) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\U0003293120.\u97F3.\uA8661.",
     "U+32931 is assigned after Unicode 15.0, unassigned in ICU 72"},
    {"\u10B5\u3002\u06F0\u226E\u00DF\u0745",
     "Georgian capitals (U+10B5) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10B5\u3002\u06F0<\u0338\u00DF\u0745",
     "Georgian capitals (U+10B5) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10B5\u3002\u06F0\u226ESS\u0745",
     "Georgian capitals (U+10B5) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10B5\u3002\u06F0<\u0338SS\u0745",
     "Georgian capitals (U+10B5) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10B5\u3002\u06F0\u226ESs\u0745",
     "Georgian capitals (U+10B5) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10B5\u3002\u06F0<\u0338Ss\u0745",
     "Georgian capitals (U+10B5) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10B5.\u06F0<\u0338SS\u0745",
     "Georgian capitals (U+10B5) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10B5.\u06F0\u226ESS\u0745",
     "Georgian capitals (U+10B5) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10B5.\u06F0\u226ESs\u0745",
     "Georgian capitals (U+10B5) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10B5.\u06F0<\u0338Ss\u0745",
     "Georgian capitals (U+10B5) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\U00032B9A9\uA369\u17D3.ss", "U+32B9A is assigned after Unicode 15.0, unassigned in ICU 72"},
    {"\U00032B9A9\uA369\u17D3.SS", "U+32B9A is assigned after Unicode 15.0, unassigned in ICU 72"},
    {"\u10B6\u0366.",
     "Georgian capitals (U+10B6) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u08BB.\u10A3\U0001E012",
     "Georgian capitals (U+10A3) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u650C\uABED.\u1896-\u10B8",
     "Georgian capitals (U+10B8) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\U0001F0B4\u10AB.\u226E",
     "Georgian capitals (U+10AB) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\U0001F0B4\u10AB.<\u0338",
     "Georgian capitals (U+10AB) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\U0001D175\u30029\U0001E008\u4B3A1.",
     "U+1D175 is ignored since Unicode 16.0, disallowed in ICU 72"},
    {"\u17B4.\uCB87-", "U+17B4 is ignored since Unicode 16.0, disallowed in ICU 72"},
    {"\u17B4.\u110D\u1170\u11AE-", "U+17B4 is ignored since Unicode 16.0, disallowed in ICU 72"},
    {"\u10C1\u10B16\u0318\u3002\u00DF\u1B03",
     "Georgian capitals (U+10C1) map to lower case since Unicode 16.0, disallowed in ICU 72; "
     "Georgian capitals (U+10B1) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10C1\u10B16\u0318\u3002SS\u1B03",
     "Georgian capitals (U+10C1) map to lower case since Unicode 16.0, disallowed in ICU 72; "
     "Georgian capitals (U+10B1) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10C1\u2D116\u0318\u3002Ss\u1B03",
     "Georgian capitals (U+10C1) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10C1\u10B16\u0318.SS\u1B03",
     "Georgian capitals (U+10C1) map to lower case since Unicode 16.0, disallowed in ICU 72; "
     "Georgian capitals (U+10B1) map to lower case since Unicode 16.0, disallowed in ICU 72"},
    {"\u10C1\u2D116\u0318.Ss\u1B03",
     "Georgian capitals (U+10C1) map to lower case since Unicode 16.0, disallowed in ICU 72"},
};

const KnownIcuLimit* known_limit(std::string_view input) {
    for (const auto& known : kKnownIcuLimits) {
        if (known.input == input)
            return &known;
    }
    return nullptr;
}

// The data holds lone UTF-16 surrogates (as "\uD800" escapes), which are not Unicode scalar
// values. The URL API receives such strings as USVString, which replaces each lone surrogate with
// U+FFFD before the parser sees it; do the same to the escapes so that the JSON reader accepts
// the text.
std::string replace_lone_surrogate_escapes(std::string text) {
    auto hex4 = [&](std::size_t at, unsigned& value) {
        if (at + 4 > text.size())
            return false;
        value = 0;
        for (std::size_t k = at; k < at + 4; ++k) {
            const char c = text[k];
            unsigned digit = 0;
            if (c >= '0' && c <= '9') {
                digit = static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<unsigned>(c - 'A' + 10);
            } else {
                return false;
            }
            value = value * 16 + digit;
        }
        return true;
    };
    std::size_t i = 0;
    while (i + 1 < text.size()) {
        if (text[i] != '\\') {
            ++i;
            continue;
        }
        unsigned unit = 0;
        if (text[i + 1] != 'u' || !hex4(i + 2, unit) || unit < 0xD800 || unit > 0xDFFF) {
            i += 2;  // some other escape, or a code point that is not a surrogate
            continue;
        }
        unsigned low = 0;
        if (unit <= 0xDBFF && i + 7 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' &&
            hex4(i + 8, low) && low >= 0xDC00 && low <= 0xDFFF) {
            i += 12;  // a well-formed pair
            continue;
        }
        text.replace(i + 2, 4, "FFFD");
        i += 6;
    }
    return text;
}

std::optional<json> read_json(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    json data = json::parse(replace_lone_surrogate_escapes(content.str()), nullptr, false);
    if (data.is_discarded())
        return std::nullopt;
    return data;
}

std::string as_json(std::string_view s) {
    return json(std::string(s)).dump();
}

class Report {
public:
    explicit Report(std::string file) : file_(std::move(file)) {}

    // Records one case: `problems` lists its mismatches (empty when it passed).
    void record(std::string_view input, std::string_view what,
                const std::vector<std::string>& problems) {
        if (const KnownIcuLimit* known = known_limit(input)) {
            if (problems.empty()) {
                std::cout << "NOTE " << file_ << ": " << what << " " << as_json(input)
                          << " is listed as an ICU 72 limit but passes\n";
                ++passed_;
            } else {
                ++skipped_;
                std::cout << "KNOWN " << file_ << ": " << what << " " << as_json(input) << " ("
                          << known->reason << ")\n";
            }
            return;
        }
        if (problems.empty()) {
            ++passed_;
            return;
        }
        ++failed_;
        std::cout << "FAIL " << file_ << ": " << what << " " << as_json(input) << "\n";
        for (const auto& p : problems)
            std::cout << "     " << p << "\n";
    }
    void skip() { ++skipped_; }

    int passed() const { return passed_; }
    int failed() const { return failed_; }
    int skipped() const { return skipped_; }

private:
    std::string file_;
    int passed_ = 0;
    int failed_ = 0;
    int skipped_ = 0;
};

void expect(std::vector<std::string>& problems, std::string_view field, std::string_view actual,
            const json& expected) {
    if (!expected.is_string())
        return;
    const auto& want = expected.get_ref<const std::string&>();
    if (actual != want) {
        problems.push_back(std::string(field) + ": got " + as_json(actual) + ", expected " +
                           as_json(want));
    }
}

// Every URL the runner sees must also be consistent inside.
void expect_valid(std::vector<std::string>& problems, const Url& url) {
    if (const auto problem = url.validate())
        problems.push_back("inconsistent layout (" + *problem + ") in " + as_json(url.href()));
}

// Compares every attribute the case gives with the URL's getter.
void expect_attributes(std::vector<std::string>& problems, const Url& url, const json& expected) {
    expect_valid(problems, url);
    for (const auto& [key, value] : expected.items()) {
        std::string actual;
        if (key == "href") {
            actual = url.href();
        } else if (key == "protocol") {
            actual = url.protocol();
        } else if (key == "username") {
            actual = url.username();
        } else if (key == "password") {
            actual = url.password();
        } else if (key == "host") {
            actual = url.host_and_port();
        } else if (key == "hostname") {
            actual = url.hostname();
        } else if (key == "port") {
            actual = url.port_text();
        } else if (key == "pathname") {
            actual = url.pathname();
        } else if (key == "search") {
            actual = url.search();
        } else if (key == "hash") {
            actual = url.hash();
        } else if (key == "origin") {
            actual = url.origin();
        } else if (key == "searchParams") {
            actual = keluna::url::serialize_search_params(
                keluna::url::parse_search_params(url.query().value_or("")));
        } else {
            continue;  // "input", "base", "comment", ...
        }
        expect(problems, key, actual, value);
    }
}

void run_parsing_cases(const json& data, Report& report) {
    for (const auto& c : data) {
        if (!c.is_object())
            continue;
        const std::string input = c.at("input").get<std::string>();
        std::string what = "parse";
        std::optional<Url> base;
        bool base_failed = false;
        if (c.contains("base") && c["base"].is_string()) {
            what += " against " + as_json(c["base"].get<std::string>());
            base = keluna::url::parse(c["base"].get<std::string>());
            base_failed = !base;
        }
        std::vector<std::string> problems;
        const bool expect_failure = c.value("failure", false);
        std::optional<Url> url;
        if (!base_failed)
            url = keluna::url::parse(input, base ? &*base : nullptr);
        if (expect_failure) {
            if (url)
                problems.push_back("expected failure, got " + as_json(url->href()));
        } else if (base_failed) {
            problems.push_back("the base failed to parse");
        } else if (!url) {
            problems.push_back("failed to parse, expected " + as_json(c.value("href", "")));
        } else {
            expect_attributes(problems, *url, c);
        }
        report.record(input, what, problems);
    }
}

bool apply_setter(Url& url, std::string_view attribute, std::string_view value) {
    if (attribute == "href") {
        url.set_href(value);
    } else if (attribute == "protocol") {
        url.set_protocol(value);
    } else if (attribute == "username") {
        url.set_username(value);
    } else if (attribute == "password") {
        url.set_password(value);
    } else if (attribute == "host") {
        url.set_host(value);
    } else if (attribute == "hostname") {
        url.set_hostname(value);
    } else if (attribute == "port") {
        url.set_port(value);
    } else if (attribute == "pathname") {
        url.set_pathname(value);
    } else if (attribute == "search") {
        url.set_search(value);
    } else if (attribute == "hash") {
        url.set_hash(value);
    } else {
        return false;
    }
    return true;
}

void run_setter_cases(const json& data, Report& report) {
    for (const auto& [attribute, cases] : data.items()) {
        if (attribute == "comment" || !cases.is_array())
            continue;
        for (const auto& c : cases) {
            if (!c.is_object())
                continue;
            const std::string href = c.at("href").get<std::string>();
            const std::string value = c.at("new_value").get<std::string>();
            const std::string what = "set " + attribute + " on " + as_json(href) + " to";
            std::vector<std::string> problems;
            auto url = keluna::url::parse(href);
            if (!url) {
                problems.push_back("the href failed to parse");
            } else if (!apply_setter(*url, attribute, value)) {
                problems.push_back("unknown attribute " + attribute);
            } else {
                expect_attributes(problems, *url, c.at("expected"));
            }
            report.record(value, what, problems);
        }
    }
}

// The web-platform-tests give ':', '/', '?', '#' and '\' of generated host cases escaped, so that
// they reach the host parser instead of ending the host.
std::string escape_host_ending_code_points(std::string_view input) {
    std::string out;
    for (char c : input) {
        switch (c) {
            case ':':
                out += "%3A";
                break;
            case '/':
                out += "%2F";
                break;
            case '?':
                out += "%3F";
                break;
            case '#':
                out += "%23";
                break;
            case '\\':
                out += "%5C";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

void run_host_cases(const json& data, bool generated, Report& report) {
    for (const auto& c : data) {
        if (!c.is_object())
            continue;
        const std::string input = c.at("input").get<std::string>();
        const json& output = c.at("output");
        if (generated && input.empty()) {
            report.skip();  // cannot be given as the host of a URL (skipped by the wpt too)
            continue;
        }
        const std::string host = generated ? escape_host_ending_code_points(input) : input;
        {
            std::vector<std::string> problems;
            const auto url = keluna::url::parse("https://" + host + "/x");
            if (output.is_null()) {
                if (url)
                    problems.push_back("expected failure, got " + as_json(url->href()));
            } else if (!url) {
                problems.push_back("failed to parse, expected host " + output.dump());
            } else {
                expect_valid(problems, *url);
                const auto& want = output.get_ref<const std::string&>();
                expect(problems, "host", url->host_and_port(), want);
                expect(problems, "hostname", url->hostname(), want);
                expect(problems, "pathname", url->pathname(), "/x");
                expect(problems, "href", url->href(), "https://" + want + "/x");
            }
            report.record(input, "host in https://<host>/x:", problems);
        }
        if (generated)
            continue;
        for (const bool hostname : {false, true}) {
            std::vector<std::string> problems;
            auto url = keluna::url::parse("https://x/x");
            if (hostname) {
                url->set_hostname(input);
            } else {
                url->set_host(input);
            }
            expect_valid(problems, *url);
            const std::string actual(hostname ? std::string(url->hostname())
                                              : url->host_and_port());
            expect(problems, hostname ? "hostname" : "host", actual,
                   output.is_null() ? json("x") : output);
            report.record(
                input, hostname ? "set hostname of https://x/x to" : "set host of https://x/x to",
                problems);
        }
    }
}

enum class Kind { parsing, setters, hosts, generated_hosts, unknown };

Kind kind_of(const json& data) {
    if (data.is_object())
        return Kind::setters;
    if (!data.is_array())
        return Kind::unknown;
    // The UTS #46 host cases are generated from Unicode's IdnaTestV2.txt, and say so in a comment.
    bool generated = false;
    for (const auto& item : data) {
        if (item.is_string() &&
            item.get_ref<const std::string&>().find("GENERATED FILE") != std::string::npos) {
            generated = true;
        }
    }
    for (const auto& item : data) {
        if (!item.is_object() || !item.contains("input"))
            continue;
        if (item.contains("output"))
            return generated ? Kind::generated_hosts : Kind::hosts;
        if (item.contains("base") || item.contains("href") || item.contains("failure")) {
            return Kind::parsing;
        }
    }
    return Kind::unknown;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: url_conformance FILE...\n";
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        if (!std::filesystem::exists(argv[i])) {
            std::cout << "skipped: " << argv[i] << " does not exist\n";
            return kSkipExitCode;
        }
    }
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        const std::string name = std::filesystem::path(path).filename().string();
        Report report(name);
        const auto data = read_json(path);
        const Kind kind = data ? kind_of(*data) : Kind::unknown;
        switch (kind) {
            case Kind::parsing:
                run_parsing_cases(*data, report);
                break;
            case Kind::setters:
                run_setter_cases(*data, report);
                break;
            case Kind::hosts:
            case Kind::generated_hosts:
                run_host_cases(*data, kind == Kind::generated_hosts, report);
                break;
            case Kind::unknown:
                std::cout << "FAIL " << name << ": not a file of URL cases\n";
                report.record(name, "read", {"unreadable or of no known kind"});
                break;
        }
        std::cout << name << ": " << report.passed() << " passed, " << report.failed() << " failed";
        if (report.skipped() != 0)
            std::cout << ", " << report.skipped() << " skipped";
        std::cout << "\n";
        passed += report.passed();
        failed += report.failed();
        skipped += report.skipped();
    }
    std::cout << passed << " passed, " << failed << " failed";
    if (skipped != 0)
        std::cout << ", " << skipped << " skipped";
    std::cout << "\n";
    return failed == 0 ? 0 : 1;
}
