/*
 * Joins the text and its line end in one buffer, passes that to a single fwrite and flushes.
 */
#include "shell/messages.hpp"

#include <string>

namespace keluna::shell {

void write_line(std::FILE* stream, std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

}  // namespace keluna::shell
