// url_conformance FILE...: runs the web-platform-tests URL data against the parser.
//
// The kind of each file is told from its content:
//   - an array of objects with "input" and "base"/"href"/"failure": parsing cases;
//   - an object keyed by attribute names: setter cases;
//   - an array of objects with "input" and "output": host cases (domain to ASCII), checked by
//     parsing "https://" + input + "/x"; for the assorted host file (not the generated UTS #46
//     one) also through the host and hostname setters, as the web-platform-tests do.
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

using nlohmann::json;
using keluna::url::Url;

constexpr int kSkipExitCode = 77;

// Cases that Debian 12's ICU 72 (Unicode 15.0 IDNA data) cannot pass: the data follows a newer
// Unicode. Each is listed by its exact input; a listed case that fails is counted as skipped, and
// one that passes is reported so the list can shrink.
struct KnownIcuLimit {
    std::string_view input;
    std::string_view reason;
};
const std::vector<KnownIcuLimit> kKnownIcuLimits = {};

const KnownIcuLimit* known_limit(std::string_view input) {
    for (const auto& known : kKnownIcuLimits) {
        if (known.input == input) return &known;
    }
    return nullptr;
}

// The data holds lone UTF-16 surrogates (as "\uD800" escapes), which are not Unicode scalar
// values. The URL API receives such strings as USVString, which replaces each lone surrogate with
// U+FFFD before the parser sees it; do the same to the escapes so that the JSON reader accepts
// the text.
std::string replace_lone_surrogate_escapes(std::string text) {
    auto hex4 = [&](std::size_t at, unsigned& value) {
        if (at + 4 > text.size()) return false;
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
        if (unit <= 0xDBFF && i + 7 < text.size() && text[i + 6] == '\\' &&
            text[i + 7] == 'u' && hex4(i + 8, low) && low >= 0xDC00 && low <= 0xDFFF) {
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
    if (data.is_discarded()) return std::nullopt;
    return data;
}

std::string as_json(std::string_view s) { return json(std::string(s)).dump(); }

class Report {
public:
    explicit Report(std::string file) : file_(std::move(file)) {}

    // Records one case: `problems` lists its mismatches (empty when it passed).
    void record(std::string_view input, std::string_view what, const std::vector<std::string>& problems) {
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
        for (const auto& p : problems) std::cout << "     " << p << "\n";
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
    if (!expected.is_string()) return;
    const auto& want = expected.get_ref<const std::string&>();
    if (actual != want) {
        problems.push_back(std::string(field) + ": got " + as_json(actual) + ", expected " +
                           as_json(want));
    }
}

// Compares every attribute the case gives with the URL's getter.
void expect_attributes(std::vector<std::string>& problems, const Url& url, const json& expected) {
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
        if (!c.is_object()) continue;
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
        if (!base_failed) url = keluna::url::parse(input, base ? &*base : nullptr);
        if (expect_failure) {
            if (url) problems.push_back("expected failure, got " + as_json(url->href()));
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
        if (attribute == "comment" || !cases.is_array()) continue;
        for (const auto& c : cases) {
            if (!c.is_object()) continue;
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
        if (!c.is_object()) continue;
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
                if (url) problems.push_back("expected failure, got " + as_json(url->href()));
            } else if (!url) {
                problems.push_back("failed to parse, expected host " + output.dump());
            } else {
                const auto& want = output.get_ref<const std::string&>();
                expect(problems, "host", url->host_and_port(), want);
                expect(problems, "hostname", url->hostname(), want);
                expect(problems, "pathname", url->pathname(), "/x");
                expect(problems, "href", url->href(), "https://" + want + "/x");
            }
            report.record(input, "host in https://<host>/x:", problems);
        }
        if (generated) continue;
        for (const bool hostname : {false, true}) {
            std::vector<std::string> problems;
            auto url = keluna::url::parse("https://x/x");
            if (hostname) {
                url->set_hostname(input);
            } else {
                url->set_host(input);
            }
            const std::string actual(hostname ? std::string(url->hostname()) : url->host_and_port());
            expect(problems, hostname ? "hostname" : "host", actual,
                   output.is_null() ? json("x") : output);
            report.record(input, hostname ? "set hostname of https://x/x to" : "set host of https://x/x to",
                          problems);
        }
    }
}

enum class Kind { parsing, setters, hosts, generated_hosts, unknown };

Kind kind_of(const json& data) {
    if (data.is_object()) return Kind::setters;
    if (!data.is_array()) return Kind::unknown;
    bool generated = false;
    for (const auto& item : data) {
        if (item.is_string() && item.get_ref<const std::string&>().find("IdnaTestV2") !=
                                    std::string::npos) {
            generated = true;
        }
    }
    for (const auto& item : data) {
        if (!item.is_object() || !item.contains("input")) continue;
        if (item.contains("output")) return generated ? Kind::generated_hosts : Kind::hosts;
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
        std::cout << name << ": " << report.passed() << " passed, " << report.failed()
                  << " failed";
        if (report.skipped() != 0) std::cout << ", " << report.skipped() << " skipped";
        std::cout << "\n";
        passed += report.passed();
        failed += report.failed();
        skipped += report.skipped();
    }
    std::cout << passed << " passed, " << failed << " failed";
    if (skipped != 0) std::cout << ", " << skipped << " skipped";
    std::cout << "\n";
    return failed == 0 ? 0 : 1;
}
