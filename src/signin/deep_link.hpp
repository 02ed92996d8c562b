// The sign-in return: links that the system delivers to the application, and the one among
// them that completes a sign-in.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "shell/app.hpp"
#include "url/url.hpp"

namespace keluna {

// The page to load for `link` when it is the sign-in callback link (the application's
// `scheme`, host "auth", path "/callback", any query and fragment): the portal's root with the
// link's query and fragment. Nothing otherwise.
[[nodiscard]] std::optional<url::Url> sign_in_callback_target(const url::Url& portal_url,
                                                              std::string_view scheme,
                                                              const url::Url& link);

// Decides one delivery: `payload` is a JSON array of absolute URLs. Each sign-in callback
// becomes a load of its target, every other link a message; a payload that is not such an
// array is dropped whole (no action at all). The shell carries the actions out in order.
[[nodiscard]] std::vector<shell::LinkAction> handle_deep_link_event(const url::Url& portal_url,
                                                                    std::string_view scheme,
                                                                    std::string_view payload);

}  // namespace keluna
