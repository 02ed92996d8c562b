// Load feedback: a thin progress bar over the top edge of the page while a main-frame load
// takes longer than a moment. It lies over the page, so the page keeps its size.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "shell/gtk/glib/signal.hpp"

namespace keluna::shell::gtk {

struct WindowParts;

class LoadProgress {
public:
    explicit LoadProgress(WindowParts& parts);
    ~LoadProgress();
    LoadProgress(const LoadProgress&) = delete;
    LoadProgress& operator=(const LoadProgress&) = delete;

private:
    void show_fraction(double fraction);
    void stop();

    static gboolean on_show_due(gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_progress(WebKitWebView* view, GParamSpec* property, gpointer self);

    GtkProgressBar* bar_;  // belongs to the window's overlay
    guint show_source_ = 0;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
