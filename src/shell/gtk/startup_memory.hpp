// Memory that start-up used and gave back, returned to the system once the first page is in.
#pragma once

#include <webkit/webkit.h>

#include "shell/gtk/signal.hpp"

namespace keluna::shell::gtk {

// After the first load of the view has finished and the window has stopped drawing it, the
// memory that start-up freed goes back to the system, once: the heap's free pages and, when the
// window draws on the CPU, the X server upload pool of its drawing. Dropping it before then
// gives nothing back.
class StartupMemory {
public:
    StartupMemory(WebKitWebView* view, bool draws_on_cpu);
    StartupMemory(const StartupMemory&) = delete;
    StartupMemory& operator=(const StartupMemory&) = delete;
    ~StartupMemory();

private:
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_frame(GdkFrameClock* clock, gpointer self);
    static gboolean on_check(gpointer self);
    void release() const;

    const bool draws_on_cpu_;
    GdkDisplay* display_ = nullptr;
    gint64 loaded_ = 0;
    gint64 last_frame_ = 0;
    guint check_source_ = 0;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
