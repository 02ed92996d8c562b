/*
 * Each message is put together in full, prefix and line feed included, before write_text hands it
 * to a single fwrite and flushes the stream.
 */
#include "shell/text/output.hpp"

namespace keluna::shell::text {

void write_text(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void write_line(std::FILE* stream, std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    write_text(stream, line);
}

void write_lines(std::FILE* stream, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        // Each entry is its own write and flush, so other output can fall between two entries.
        write_line(stream, line);
    }
}

void write_shell_line(std::string_view text, std::FILE* stream) {
    std::string line(kProgramPrefix);
    line.append(text);
    write_line(stream, line);
}

}  // namespace keluna::shell::text
