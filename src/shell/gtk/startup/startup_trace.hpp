// Start-up steps, for the start-up probe (bench/startup). An executable that defines
// keluna_startup_step receives every step with the monotonic clock's time in µs: the probe's
// build of the shell does, and only it. In every other build the weak reference stays null and
// each step costs one comparison.
#pragma once

#include <glib.h>

#include <cstdint>

// Defined, where at all, by the executable, and exported to the module from there.
extern "C" __attribute__((weak, visibility("default"))) void keluna_startup_step(
    const char* step, std::int64_t monotonic_us);

namespace keluna::shell::gtk {

inline bool startup_traced() {
    return keluna_startup_step != nullptr;
}

inline void startup_step(const char* step) {
    if (startup_traced()) {
        keluna_startup_step(step, g_get_monotonic_time());
    }
}

}  // namespace keluna::shell::gtk
