// The window's own commands from the menus: closing, full screen, minimising and zooming the
// window, and the editing commands, which act on the page.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "shell/gtk/glib/actions.hpp"

namespace keluna::shell::gtk {

struct WindowParts;

class WindowCommands {
public:
    explicit WindowCommands(WindowParts& parts);
    WindowCommands(const WindowCommands&) = delete;
    WindowCommands& operator=(const WindowCommands&) = delete;

private:
    static void on_close(GSimpleAction* action, GVariant* parameter, gpointer self);
    static void on_editing(GSimpleAction* action, GVariant* parameter, gpointer self);
    static void on_toggle_fullscreen(GSimpleAction* action, GVariant* parameter, gpointer self);
    static void on_minimize(GSimpleAction* action, GVariant* parameter, gpointer self);
    static void on_zoom_window(GSimpleAction* action, GVariant* parameter, gpointer self);

    GtkWindow* window_;    // the window's, which outlives its features
    WebKitWebView* view_;  // likewise
    FeatureActions actions_;
};

}  // namespace keluna::shell::gtk
