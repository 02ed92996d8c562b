// Processes on the GLib main loop.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/processes.hpp"

namespace keluna::shell::gtk {

// The umask the shell was started with, the user's: read when the application is made, before
// the shell tightens its own (website_data.cpp), and given to every program it starts for the
// user.
[[nodiscard]] mode_t read_user_umask();

// Launches whose end a child watch hears, and later calls on timeout sources.
[[nodiscard]] std::unique_ptr<Processes> make_main_loop_processes(mode_t user_umask);

// A local file or folder (a file: URI) to open, and the umask of the user it is opened for.
struct FileToOpen {
    std::string uri;
    mode_t user_umask;
    // Called, on the event loop, when no program opened it: so that the window can say so.
    std::function<void()> nothing_opened = nullptr;
};

// Opens the file with the user's default program for its type, as the file manager would,
// under the user's umask. Without such a program nothing opens: one line on standard error,
// and the file's `nothing_opened`, say so.
void open_with_default_program(FileToOpen file);

}  // namespace keluna::shell::gtk
