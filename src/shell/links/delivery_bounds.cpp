/*
 * Filters one delivery of links into those to keep and lines of text on those left out. The vector
 * form of take_links wraps its list in a callback and passes it to the callback form, which counts
 * each kind of rejection while it loops and words the lines afterwards. No state outlives a call.
 */
#include "shell/links/delivery_bounds.hpp"

#include <algorithm>

#include "url/unicode.hpp"

namespace keluna::shell::links {
namespace {

std::string links_text(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " link" : " links");
}

}  // namespace

TakenLinks take_links(std::size_t count, const std::function<std::string(std::size_t)>& link_at) {
    TakenLinks taken;
    const std::size_t looked_at = std::min(count, kMaxLinksPerDelivery);
    std::size_t too_long = 0;
    std::size_t longest = 0;
    std::size_t not_utf8 = 0;
    for (std::size_t i = 0; i < looked_at; ++i) {
        std::string link = link_at(i);
        // Length is tested first, so a link that is both too long and not UTF-8 counts once, as
        // too long. One of exactly 65536 bytes passes this test.
        if (link.size() > kMaxLinkBytes) {
            ++too_long;
            longest = std::max(longest, link.size());
        } else if (!url::is_valid_utf8(link)) {
            ++not_utf8;
        } else {
            taken.links.push_back(std::move(link));
        }
    }
    if (count > looked_at) {
        taken.dropped.push_back(too_many_links_line(count));
    }
    if (too_long > 0) {
        taken.dropped.push_back("dropped " + links_text(too_long) + " longer than " +
                                std::to_string(kMaxLinkBytes) + " bytes (the longest has " +
                                std::to_string(longest) + ")");
    }
    if (not_utf8 > 0) {
        taken.dropped.push_back("dropped " + links_text(not_utf8) + " that " +
                                (not_utf8 == 1 ? "is" : "are") + " not UTF-8 text");
    }
    return taken;
}

std::string too_many_links_line(std::size_t count) {
    // The comparison keeps the unsigned subtraction from wrapping: 70 links give 6 dropped, 64 or
    // fewer give 0.
    const std::size_t dropped = count > kMaxLinksPerDelivery ? count - kMaxLinksPerDelivery : 0;
    return "dropped " + links_text(dropped) + " of a delivery of " + std::to_string(count) +
           ": at most " + std::to_string(kMaxLinksPerDelivery) + " are taken at a time";
}

TakenLinks take_links(const std::vector<std::string>& links) {
    return take_links(links.size(), [&links](std::size_t i) { return links[i]; });
}

}  // namespace keluna::shell::links
