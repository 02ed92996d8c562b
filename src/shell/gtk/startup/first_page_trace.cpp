/*
 * Reports the first page's steps to the start-up probe from two sources: the web view's load
 * events and the window's frame clock. The load side sets committed_, which the paint side reads
 * to tell a frame drawn after the commit from an earlier one. Each side disconnects once its last
 * step is reported, and either may end first.
 */
#include "shell/gtk/startup/first_page_trace.hpp"

#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/startup/startup_trace.hpp"

namespace keluna::shell::gtk {

FirstPageTrace::FirstPageTrace(GtkWindow* window, WebKitWebView* view) {
    connections_.connect(view, "load-changed", G_CALLBACK(&FirstPageTrace::on_load_changed), this);
    // A window already realised will not emit the signal again for that, so the handler is called
    // directly; waiting would lose both frame steps.
    if (gtk_widget_get_realized(GTK_WIDGET(window))) {
        on_realize(GTK_WIDGET(window), this);
    } else {
        connections_.connect(window, "realize", G_CALLBACK(&FirstPageTrace::on_realize), this);
    }
}

std::unique_ptr<FirstPageTrace> FirstPageTrace::start(GtkWindow* window, WebKitWebView* view) {
    if (!startup_traced()) {
        return nullptr;
    }
    return std::make_unique<FirstPageTrace>(window, view);
}

// An unrealised widget has no frame clock, so painting can be followed only from here on.
void FirstPageTrace::on_realize(GtkWidget* window, gpointer self) {
    guarded("tracing the first frames", [&] {
        auto* trace = static_cast<FirstPageTrace*>(self);
        trace->connections_.connect(gtk_widget_get_frame_clock(window), "after-paint",
                                    G_CALLBACK(&FirstPageTrace::on_after_paint), trace);
    });
}

void FirstPageTrace::on_after_paint(GdkFrameClock* clock, gpointer self) {
    guarded("tracing the first frames", [&] {
        auto* trace = static_cast<FirstPageTrace*>(self);
        if (!trace->framed_) {
            trace->framed_ = true;
            startup_step("first frame");
        }
        // Not an else: when the commit precedes any paint, that one paint reports both steps,
        // "first frame" first.
        if (trace->committed_ && !trace->framed_after_commit_) {
            trace->framed_after_commit_ = true;
            startup_step("first frame after the commit");
            // The first page is drawn: later frames are not the start's.
            trace->connections_.disconnect(clock);
        }
    });
}

void FirstPageTrace::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    guarded("tracing the first load", [&] {
        auto* trace = static_cast<FirstPageTrace*>(self);
        switch (event) {
            case WEBKIT_LOAD_STARTED:
                startup_step("load started");
                break;
            case WEBKIT_LOAD_COMMITTED:
                trace->committed_ = true;
                startup_step("load committed");
                break;
            case WEBKIT_LOAD_FINISHED:
                startup_step("load finished");
                // The frame clock stays connected, so a first frame after the commit is still
                // reported if it comes after this.
                trace->connections_.disconnect(view);  // later loads are not the start's
                break;
            default:
                break;
        }
    });
}

}  // namespace keluna::shell::gtk
