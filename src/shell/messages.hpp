// Messages: each is one line on standard error, written in one piece so that lines from
// different writers never interleave.
#pragma once

#include <cstdio>
#include <string_view>

namespace keluna::shell {

void write_line(std::FILE* stream, std::string_view text);

}  // namespace keluna::shell
