// Back and forward: the actions behind Alt+Left and Alt+Right, and the mouse's back and
// forward buttons over the page.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "shell/gtk/glib/actions.hpp"
#include "shell/gtk/glib/signal.hpp"

namespace keluna::shell::gtk {

struct WindowParts;

class PageControls {
public:
    explicit PageControls(WindowParts& parts);
    PageControls(const PageControls&) = delete;
    PageControls& operator=(const PageControls&) = delete;

private:
    static void on_back(GSimpleAction* action, GVariant* parameter, gpointer self);
    static void on_forward(GSimpleAction* action, GVariant* parameter, gpointer self);
    static void on_button(GtkGestureClick* gesture, int presses, double x, double y, gpointer self);

    WebKitWebView* view_;  // the window's, which outlives its features
    FeatureActions actions_;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
