#pragma once

#include "shell/app.hpp"

namespace keluna {

inline constexpr std::string_view kMainWindowLabel = "main";

// The set-up step: creates the window `main` on the portal and subscribes the sign-in return
// to the deep link event. Called once by the shell when its event loop is ready.
shell::Status set_up_main_window(shell::AppHandle app);

}  // namespace keluna
