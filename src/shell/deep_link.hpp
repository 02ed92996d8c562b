// The deep link facility as the program sees it: the event that publishes the links the
// system delivers, what the program may decide for each link, and the subscription.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/events.hpp"
#include "shell/result.hpp"
#include "url/url.hpp"

namespace keluna::shell {

// The name under which the deep link facility publishes the links the system delivers. The
// payload is a JSON array of the links' serialised URLs.
inline constexpr std::string_view kDeepLinkEvent = "deep-link://new-url";

// What the program decided for one delivered link: a line to write and nothing else, or a
// page to load in the window `main`.
struct IgnoreLink {
    std::string message;
};
struct LoadLink {
    url::Url target;
};
using LinkAction = std::variant<IgnoreLink, LoadLink>;

// Decides, from one delivery's payload, what to do with each of its links, in order. It works
// on values alone: it reaches neither the application nor its windows.
using DeepLinkDecision = std::function<std::vector<LinkAction>(std::string_view payload)>;

// The deep link facility as the program uses it.
class DeepLinks {
public:
    virtual ~DeepLinks() = default;
    // Subscribes the decision to the deep link event for events addressed to any target; the
    // facility carries out what it decides (see carry_out_links).
    virtual Result<EventId> on_open_url(DeepLinkDecision decide) = 0;
};

}  // namespace keluna::shell
