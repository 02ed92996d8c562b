// The shell's default permission table: what the application's own pages in the window
// "main" may ask of the shell through the script bridge. The decision for one request is in
// shell/bridge/decision.hpp.
#pragma once

#include <string_view>

#include "shell/bridge/permissions.hpp"
#include "shell/window.hpp"

namespace keluna::shell::bridge {

// The window label pattern of the default grants: the label itself, a glob without wildcards,
// so that it covers the window `main` only.
inline constexpr std::string_view kGrantedWindowPattern = kMainWindowLabel;

// Built once at start-up and kept in the settings, unchanged afterwards. Nothing is denied
// outright; each granted request has one grant: the application's own origin only, in the
// window "main", no web-view pattern and no scope.
[[nodiscard]] PermissionTable default_permission_table();

}  // namespace keluna::shell::bridge
