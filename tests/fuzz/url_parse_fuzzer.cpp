// The URL parser on any bytes, without a base and against one: every URL it makes has a
// consistent layout, and parsing its href gives the same href.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "url/url.hpp"

namespace {

using keluna::fuzz::check;

void check_url(const keluna::url::Url& url, std::string_view what) {
    if (const auto problem = url.validate()) {
        keluna::fuzz::fail(what, *problem + " in " + std::string(url.href()));
    }
    const auto again = keluna::url::parse(url.href());
    check(again.has_value(), "the href does not parse again", url.href());
    check(again->href() == url.href(), "parsing the href changes it", url.href());
}

}  // namespace

// The input is the URL text; when it holds a line feed, what comes before the first one is
// the base and what follows it the input (a URL text never keeps a line feed anyway).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto url = keluna::url::parse(bytes)) {
        check_url(*url, "parse");
    }
    const std::size_t split = bytes.find('\n');
    if (split == std::string_view::npos) {
        return 0;
    }
    const auto base = keluna::url::parse(bytes.substr(0, split));
    if (!base) {
        return 0;
    }
    if (const auto url = keluna::url::parse(bytes.substr(split + 1), &*base)) {
        check_url(*url, "parse against a base");
    }
    return 0;
}
