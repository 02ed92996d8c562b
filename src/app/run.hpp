#pragma once

namespace keluna {

// Builds the shell from the built-in settings and runs it. Never returns: when the event loop
// ends, the process exits with its status; a start-up failure aborts after a one-line report.
[[noreturn]] void run();

}  // namespace keluna
