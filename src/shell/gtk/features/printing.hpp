// Print…: the system print dialog for the page, for the menu item and for the page's own
// window.print() alike. The choices made in the dialog (printer, paper, file) are kept for the
// next print in this window.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "shell/gtk/glib/actions.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/glib/signal.hpp"

namespace keluna::shell::gtk {

struct WindowParts;

class Printing {
public:
    explicit Printing(WindowParts& parts);
    Printing(const Printing&) = delete;
    Printing& operator=(const Printing&) = delete;

private:
    void run(WebKitPrintOperation* operation);

    static void on_print_action(GSimpleAction* action, GVariant* parameter, gpointer self);
    static gboolean on_page_print(WebKitWebView* view, WebKitPrintOperation* operation,
                                  gpointer self);

    GtkWindow* window_;    // the window's, which outlives its features
    WebKitWebView* view_;  // likewise
    GObjectPtr<GtkPrintSettings> settings_;
    GObjectPtr<GtkPageSetup> page_setup_;
    FeatureActions actions_;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
