// Turns the built-in settings into what the shell is built from.
#pragma once

#include "lib/builtin_settings.hpp"
#include "shell/app.hpp"
#include "shell/result.hpp"

namespace keluna {

// Classifies a content-location setting: empty is nothing, a path is a local folder, anything
// else must be an absolute URL. An error names the setting and what is wrong with it.
[[nodiscard]] shell::Result<shell::ContentLocation> parse_content_location(std::string_view key,
                                                                           std::string_view value);

[[nodiscard]] shell::Result<shell::Context> make_context(const BuiltinSettings& builtin);

}  // namespace keluna
