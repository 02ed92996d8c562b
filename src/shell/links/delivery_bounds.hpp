// The bounds on links that reach the shell from outside: the links of a start's command line,
// and deliveries from the system (any program on the session bus can make one). Engine-neutral,
// so that every backend applies the same bounds with the same messages.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace keluna::shell::links {

// At most this many links are taken from one delivery, and a link is at most this long; the
// sign-in callback is one link of a few hundred bytes.
inline constexpr std::size_t kMaxLinksPerDelivery = 64;
inline constexpr std::size_t kMaxLinkBytes = 64 * 1024;

struct TakenLinks {
    std::vector<std::string> links;    // in the order delivered
    std::vector<std::string> dropped;  // one line for each kind of link dropped, saying how many
};

// Applies the bounds to one delivery of `count` links. `link_at(i)` is asked only for the first
// kMaxLinksPerDelivery, so the work does not grow with the delivery. Links that are too long or
// not UTF-8 are dropped; the others keep their order.
[[nodiscard]] TakenLinks take_links(std::size_t count,
                                    const std::function<std::string(std::size_t)>& link_at);
[[nodiscard]] TakenLinks take_links(const std::vector<std::string>& links);

// The line for a delivery of `count` links, more than kMaxLinksPerDelivery, of which the
// first kMaxLinksPerDelivery are taken.
[[nodiscard]] std::string too_many_links_line(std::size_t count);

}  // namespace keluna::shell::links
