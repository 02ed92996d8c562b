// The sign-in return: links that the system delivers to the application, and the one among
// them that completes a sign-in.
#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

#include "shell/app.hpp"
#include "url/url.hpp"

namespace keluna {

// The page to load for `link` when it is the sign-in callback link
// (com.solvanta.keluna://auth/callback with any query and fragment): the portal's root with
// the link's query and fragment. Nothing otherwise.
[[nodiscard]] std::optional<url::Url> sign_in_callback_target(const url::Url& portal_url,
                                                              const url::Url& link);

// Handles one delivery: `payload` is a JSON array of absolute URLs. Loads each sign-in
// callback in the window `main` and brings the window forward; reports every other link.
void handle_deep_link_event(shell::App& app, const url::Url& portal_url, std::string_view payload,
                            std::FILE* messages = stderr);

}  // namespace keluna
