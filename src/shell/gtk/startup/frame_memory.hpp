// Memory that the window's frames (and start-up before them) freed, returned to the system
// whenever the window stops drawing.
#pragma once

#include <webkit/webkit.h>

#include "shell/gtk/glib/signal.hpp"

namespace keluna::shell::gtk {

// From the view's first finished load on, each time the window has drawn and then stopped, the
// memory that was freed goes back to the system: the heap's free pages and, when the window
// draws on the CPU, the X server upload pool of its drawing. Dropping it gives nothing back.
class FrameMemory {
public:
    FrameMemory(WebKitWebView* view, bool draws_on_cpu);
    FrameMemory(const FrameMemory&) = delete;
    FrameMemory& operator=(const FrameMemory&) = delete;
    ~FrameMemory();

private:
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_frame(GdkFrameClock* clock, gpointer self);
    static gboolean on_check(gpointer self);
    void arm_check(gint64 delay_microseconds);
    void release();

    const bool draws_on_cpu_;
    GdkDisplay* display_ = nullptr;
    gint64 drawing_since_ = 0;  // the first frame since the last release
    gint64 last_frame_ = 0;
    guint check_source_ = 0;
    bool released_ = false;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
