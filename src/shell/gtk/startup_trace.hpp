// Start-up steps, for the start-up probe (bench/startup). An executable that defines
// keluna_startup_step receives every step with the monotonic clock's time in µs: the probe's
// build of the shell does, and only it. In every other build the weak reference stays null and
// each step costs one comparison.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdint>
#include <memory>

#include "shell/gtk/signal.hpp"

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

// The first page's steps as the window sees them: started, committed, the window's first
// frame, its first frame after the commit, finished.
class FirstPageTrace {
public:
    FirstPageTrace(GtkWindow* window, WebKitWebView* view);
    FirstPageTrace(const FirstPageTrace&) = delete;
    FirstPageTrace& operator=(const FirstPageTrace&) = delete;

    // A trace of the window's first page where steps are received, else none.
    static std::unique_ptr<FirstPageTrace> start(GtkWindow* window, WebKitWebView* view);

private:
    static void on_realize(GtkWidget* window, gpointer self);
    static void on_after_paint(GdkFrameClock* clock, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

    bool framed_ = false;
    bool committed_ = false;
    bool framed_after_commit_ = false;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
