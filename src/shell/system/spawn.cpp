/*
 * Starts a program through posix_spawn, with file actions that open the null device as descriptors
 * 0, 1 and 2 in the child; the first error on the way is carried to the result.
 */
#include "shell/system/spawn.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace keluna::shell::system {

Spawned spawn_with_null_streams(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return {-1, ENOENT};
    }
    posix_spawn_file_actions_t actions;
    if (int error = posix_spawn_file_actions_init(&actions); error != 0) {
        return {-1, error};
    }
    int error = 0;
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (error == 0) {
            error = posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                                     fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
        }
    }
    // These pointers borrow the strings of argv, which outlive the call; posix_spawn finds the end
    // of the list by the null pointer.
    std::vector<char*> raw;
    raw.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
        raw.push_back(const_cast<char*>(arg.c_str()));
    }
    raw.push_back(nullptr);
    pid_t pid = -1;
    if (error == 0) {
        error = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly, so errno is not consulted.
    return error != 0 ? Spawned{-1, error} : Spawned{pid, 0};
}

}  // namespace keluna::shell::system
