// Reading a file that outside input names, within a bound: nothing but a regular file is
// opened for reading, and never more than the bound is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/result.hpp"

namespace keluna::shell::system {

// The bytes of the regular file at `path`. Errors name the path as given: there is no file
// there; it is a directory; it is something else than a regular file (a device, a pipe, a
// socket: opened without waiting, never read); it has more than `max_bytes` bytes; or the
// system's reason it could not be opened or read.
[[nodiscard]] Result<std::vector<std::uint8_t>> read_regular_file(const std::string& path,
                                                                  std::size_t max_bytes);

// What sits at the path of a state file of the shell's own, which other programs of the user
// (another running shell) may replace at any time.
struct StateFileReading {
    enum class Found {
        nothing,     // no file yet
        file,        // a regular file: `text` holds it
        not_a_file,  // a folder, a pipe, a device, a socket or a link: `what` says which
        unreadable,  // `what` says why
    };
    Found found = Found::nothing;
    // At most max_bytes + 1 bytes, so that a file past the bound shows as one.
    std::string text;
    std::string what;
};

// Reads it as read_regular_file does (never waiting on a pipe or a device), and without
// following a link either: what the shell keeps is a file of its own in its own folder.
[[nodiscard]] StateFileReading read_state_file(const std::string& path, std::size_t max_bytes);

}  // namespace keluna::shell::system
