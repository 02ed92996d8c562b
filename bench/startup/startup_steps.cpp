// The receiver of the shell's start-up steps, compiled into keluna-bench only: each step
// becomes one line on standard error, "keluna: start-up step <µs> <CPU µs> <step>": the time of
// the monotonic clock (the probe's time.monotonic()) and the CPU time the process has used so
// far, all its threads together. The probe reads the lines back from the log. The signature is
// the one src/shell/gtk/startup/startup_trace.hpp declares.
#include <cstdint>
#include <ctime>
#include <string>

#include "shell/text/output.hpp"

extern "C" __attribute__((visibility("default"))) void keluna_startup_step(
    const char* step, std::int64_t monotonic_us) {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const std::int64_t cpu_us = std::int64_t{cpu.tv_sec} * 1000000 + cpu.tv_nsec / 1000;
    keluna::shell::text::write_shell_line("start-up step " + std::to_string(monotonic_us) + " " +
                                          std::to_string(cpu_us) + " " + step);
}
