#include "shell/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace keluna::shell {

void fatal(std::string_view message, std::source_location where) {
    // The message is the line's end, so a reader (or a test) can match on its last words.
    std::string line = "keluna: fatal (main thread, ";
    line += where.file_name();
    line += ':';
    line += std::to_string(where.line());
    line += "): ";
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace keluna::shell
