// Start-up steps, for the start-up probe (bench/startup). An executable that defines
// keluna_startup_step receives every step with the monotonic clock's time in µs: the probe's
// build of the shell does, and only it. In every other build the weak reference stays null and
// each step costs one comparison.
#pragma once

#include <glib-object.h>

#include <cstdint>

// Defined, where at all, by the executable, and exported to the module from there.
extern "C" __attribute__((weak, visibility("default"))) void keluna_startup_step(
    const char* step, std::int64_t monotonic_us);

namespace keluna::shell::gtk {

inline void startup_step(const char* step) {
    if (keluna_startup_step != nullptr) {
        keluna_startup_step(step, g_get_monotonic_time());
    }
}

// The first page's steps as the window sees them: started, committed, the window's first
// frame, its first frame after the commit, finished. Connects nothing unless steps are received.
void trace_first_page(GObject* window, GObject* view);

}  // namespace keluna::shell::gtk
