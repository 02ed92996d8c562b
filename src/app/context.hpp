// Turns the built-in settings into what the shell is built from.
#pragma once

#include "app/builtin_settings.hpp"
#include "routing/navigation_policy.hpp"
#include "shell/app.hpp"
#include "shell/result.hpp"

namespace keluna {

// Classifies a content-location setting: empty is nothing, a path is a local folder, anything
// else must be an absolute URL. An error names the setting and what is wrong with it.
[[nodiscard]] shell::Result<shell::ContentLocation> parse_content_location(std::string_view key,
                                                                           std::string_view value);

[[nodiscard]] shell::Result<shell::Context> make_context(const BuiltinSettings& builtin);

// What the set-up step binds the navigation and new-window hooks to.
[[nodiscard]] RoutingConfig make_routing_config(const BuiltinSettings& builtin);

}  // namespace keluna
