#include "shell/text/fatal.hpp"

#include <cstdlib>
#include <string>

#include "shell/text/output.hpp"

namespace keluna::shell::text {

void fatal(std::string_view message, std::source_location where) {
    // The message is the line's end, so a reader (or a test) can match on its last words.
    std::string line = "fatal (main thread, ";
    line += where.file_name();
    line += ':';
    line += std::to_string(where.line());
    line += "): ";
    line += message;
    write_shell_line(line);
    std::abort();
}

}  // namespace keluna::shell::text
