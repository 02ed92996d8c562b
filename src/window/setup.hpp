#pragma once

#include "routing/navigation_policy.hpp"
#include "shell/app.hpp"

namespace keluna {

// The set-up step: creates the window `main` on the portal, its hooks bound to `routing`, and
// subscribes the sign-in return to the deep link event. Called once by the shell when its
// event loop is ready; nothing it installs keeps the application handle.
shell::Status set_up_main_window(shell::AppHandle app, const RoutingConfig& routing);

}  // namespace keluna
