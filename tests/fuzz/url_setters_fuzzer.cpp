// The URL setters on any value: after each, the layout is consistent and the href parses to
// itself. The first byte picks the setter; the rest is the URL, a line feed, then the value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "url/url.hpp"

namespace {

using keluna::url::Url;

void apply(Url& url, std::uint8_t which, std::string_view value) {
    switch (which % 14) {
        case 0:
            url.set_href(value);
            break;
        case 1:
            url.set_protocol(value);
            break;
        case 2:
            url.set_username(value);
            break;
        case 3:
            url.set_password(value);
            break;
        case 4:
            url.set_host(value);
            break;
        case 5:
            url.set_hostname(value);
            break;
        case 6:
            url.set_port(value);
            break;
        case 7:
            url.set_pathname(value);
            break;
        case 8:
            url.set_search(value);
            break;
        case 9:
            url.set_hash(value);
            break;
        case 10:
            url.set_query(value);
            break;
        case 11:
            url.set_fragment(value);
            break;
        case 12:
            url.set_query(std::nullopt);
            break;
        default:
            url.set_fragment(std::nullopt);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = rest.find('\n');
    const std::string_view text = split == std::string_view::npos ? rest : rest.substr(0, split);
    const std::string_view value =
        split == std::string_view::npos ? std::string_view{} : rest.substr(split + 1);
    auto url = keluna::url::parse(text);
    if (!url) {
        url = keluna::url::parse("https://user:pass@keluna.solvanta.com:8443/a/b?q#f");
    }
    const std::string before(url->href());
    apply(*url, data[0], value);
    if (const auto problem = url->validate()) {
        keluna::fuzz::fail("setter",
                           *problem + " in " + std::string(url->href()) + " (was " + before + ")");
    }
    const auto again = keluna::url::parse(url->href());
    keluna::fuzz::check(again && again->href() == url->href(),
                        "the href after a setter does not parse to itself", url->href());
    return 0;
}
