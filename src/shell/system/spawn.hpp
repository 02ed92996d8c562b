// Starting a program of the system by its path, as every backend's Processes does it.
#pragma once

#include <string>
#include <vector>

namespace keluna::shell::system {

// What starting a program gave: its process id, or the operating system's error number.
struct Spawned {
    int pid = -1;
    int error = 0;
};

// Starts argv[0] by its path (the search path is not consulted) with `argv`, the process's
// environment and working directory, and the three standard streams on the null device. Does
// not wait: the caller reaps the process.
[[nodiscard]] Spawned spawn_with_null_streams(const std::vector<std::string>& argv);

}  // namespace keluna::shell::system
