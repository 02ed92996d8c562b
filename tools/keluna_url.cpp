// keluna-url INPUT [BASE]: parses INPUT (against BASE when given) and prints its components as
// JSON, or "failure" with exit status 1.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "url/url.hpp"

namespace {

const char* host_kind_name(keluna::url::HostKind kind) {
    using keluna::url::HostKind;
    switch (kind) {
        case HostKind::absent:
            return "absent";
        case HostKind::empty:
            return "empty";
        case HostKind::domain:
            return "domain";
        case HostKind::ipv4:
            return "ipv4";
        case HostKind::ipv6:
            return "ipv6";
        case HostKind::opaque:
            return "opaque";
    }
    // Reached only if kind holds a value outside the enumerators above. With no default case,
    // compilers that check enum switches can warn when a new HostKind lacks a label here.
    return "absent";
}

}  // namespace

int main(int argc, char** argv) {
    // argc counts the program name, so 2 means INPUT alone and 3 means INPUT plus BASE. Misuse
    // exits with 2, keeping it distinct from a parse failure.
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: keluna-url INPUT [BASE]\n";
        return 2;
    }
    std::optional<keluna::url::Url> base;
    if (argc == 3) {
        base = keluna::url::parse(argv[2]);
        // BASE must parse by itself first; a bad one ends the run before INPUT is looked at.
        if (!base) {
            std::cout << "failure\n";
            return 1;
        }
    }
    const auto url = keluna::url::parse(argv[1], base ? &*base : nullptr);
    if (!url) {
        // Goes to stdout, unlike the usage text, so callers read either outcome from one stream.
        std::cout << "failure\n";
        return 1;
    }
    // ordered_json keeps insertion order, so the assignments below fix the order of the printed
    // keys.
    nlohmann::ordered_json out;
    out["href"] = std::string(url->href());
    out["protocol"] = url->protocol();
    out["username"] = std::string(url->username());
    out["password"] = std::string(url->password());
    out["host"] = url->host_and_port();
    out["hostname"] = std::string(url->hostname());
    out["port"] = url->port_text();
    out["pathname"] = std::string(url->pathname());
    out["search"] = url->search();
    out["hash"] = url->hash();
    out["origin"] = url->origin();
    out["host_kind"] = host_kind_name(url->host_kind());
    std::cout << out.dump(2) << '\n';
    return 0;
}
