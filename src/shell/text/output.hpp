// Standard error, the shell's only output besides the window: every line goes through here,
// each written in one piece so that lines from different writers never interleave.
//
// One convention for what a line starts with. A line about what became of one piece of outside
// input (a link, a download, a page's request, a launch) is written as it stands: the
// program's messages have fixed texts that readers and scripts match on. A line about the shell
// itself (the window's recovery, a failure inside a handler, a fatal start) begins with the
// program's name, as diagnostics of command-line programs do.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace keluna::shell::text {

inline constexpr std::string_view kProgramPrefix = "keluna: ";

// Text that brings its own line ends (the answer to --help), in one write.
void write_text(std::FILE* stream, std::string_view text);

// A message about outside input, as it stands.
void write_line(std::FILE* stream, std::string_view text);
void write_lines(std::FILE* stream, const std::vector<std::string>& lines);

// A line about the shell itself: kProgramPrefix, then `text`.
void write_shell_line(std::string_view text, std::FILE* stream = stderr);

}  // namespace keluna::shell::text
