// The probe's timeline of the first page, as the window sees it.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>

#include "shell/gtk/glib/signal.hpp"

namespace keluna::shell::gtk {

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
