/*
 * Reports the steps of a window's first page to whatever receives start-up steps, with load events
 * coming from the web view and frames from the window's frame clock. Both handlers share one
 * FirstPage record kept as data on the window, which is how a paint learns whether the load has
 * committed. trace_first_page stores that record before it connects a handler, and does nothing at
 * all where no steps are received.
 */
#include "shell/gtk/startup_trace.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "shell/gtk/guard.hpp"

namespace keluna::shell::gtk {
namespace {

// What the window has seen of its first page, kept on the window.
struct FirstPage {
    bool framed = false;
    bool committed = false;
    bool framed_after_commit = false;
};

constexpr char kFirstPageKey[] = "keluna-first-page";

// The record must already be on the window: the lookup gives null for a missing key, and that is
// dereferenced unchecked.
FirstPage& first_page(gpointer window) {
    return *static_cast<FirstPage*>(g_object_get_data(G_OBJECT(window), kFirstPageKey));
}

void on_after_paint(GdkFrameClock*, gpointer window) {
    guarded("tracing the first frames", [&] {
        FirstPage& page = first_page(window);
        if (!page.framed) {
            page.framed = true;
            startup_step("first frame");
        }
        // A first paint that comes after the commit reports both steps in this one call.
        if (page.committed && !page.framed_after_commit) {
            page.framed_after_commit = true;
            startup_step("first frame after the commit");
        }
    });
}

void on_realize(GtkWidget* window, gpointer) {
    // A widget has its frame clock only once it is realized, so this connection cannot be made
    // earlier.
    g_signal_connect_object(gtk_widget_get_frame_clock(window), "after-paint",
                            G_CALLBACK(on_after_paint), window, G_CONNECT_DEFAULT);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer window) {
    guarded("tracing the first load", [&] {
        switch (event) {
            case WEBKIT_LOAD_STARTED:
                startup_step("load started");
                break;
            case WEBKIT_LOAD_COMMITTED:
                first_page(window).committed = true;
                startup_step("load committed");
                break;
            case WEBKIT_LOAD_FINISHED:
                startup_step("load finished");
                break;
            default:
                break;
        }
    });
}

}  // namespace

void trace_first_page(GObject* window, GObject* view) {
    if (keluna_startup_step == nullptr) {
        return;
    }
    // Every handler is connected with the window as its object, so it is disconnected when the
    // window goes, before the window's data is freed.
    g_object_set_data_full(window, kFirstPageKey, new FirstPage,
                           [](gpointer page) { delete static_cast<FirstPage*>(page); });
    g_signal_connect_object(view, "load-changed", G_CALLBACK(on_load_changed), window,
                            G_CONNECT_DEFAULT);
    if (gtk_widget_get_realized(GTK_WIDGET(window))) {
        on_realize(GTK_WIDGET(window), nullptr);
    } else {
        g_signal_connect(window, "realize", G_CALLBACK(on_realize), nullptr);
    }
}

}  // namespace keluna::shell::gtk
