// Processes on the GLib main loop.
#pragma once

#include <memory>

#include "shell/processes.hpp"

namespace keluna::shell::gtk {

// Launches whose end a child watch hears, and later calls on timeout sources.
[[nodiscard]] std::unique_ptr<Processes> make_main_loop_processes();

}  // namespace keluna::shell::gtk
