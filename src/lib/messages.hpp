// The program writes its messages as the shell does: one line each, in one piece.
#pragma once

#include "shell/messages.hpp"

namespace keluna {

using shell::write_line;

}  // namespace keluna
