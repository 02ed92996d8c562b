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

}  // namespace keluna::shell::system
