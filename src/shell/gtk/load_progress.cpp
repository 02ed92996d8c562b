// Load feedback: a thin progress bar over the top edge of the page while a main-frame load
// takes longer than a moment. It lies over the page, so the page keeps its size.
#include <algorithm>

#include "shell/gtk/guard.hpp"
#include "shell/gtk/internal.hpp"

namespace keluna::shell::gtk {
namespace {

// Loads quicker than this show nothing: a bar that flashes up and away says less than none.
constexpr guint kShowAfterMilliseconds = 500;
// The least the bar shows: the engine reports no progress until the server answers, and an
// empty bar would not be seen at all.
constexpr double kLeastShown = 0.1;

struct LoadProgress {
    GtkProgressBar* bar = nullptr;  // belongs to the window's overlay
    guint show_source = 0;

    void show_fraction(double fraction) {
        gtk_progress_bar_set_fraction(bar, std::max(fraction, kLeastShown));
    }

    ~LoadProgress() {
        if (show_source != 0) {
            g_source_remove(show_source);
        }
    }

    void stop() {
        if (show_source != 0) {
            g_source_remove(show_source);
            show_source = 0;
        }
        gtk_widget_set_visible(GTK_WIDGET(bar), FALSE);
    }
};

gboolean on_show_due(gpointer data) {
    guarded("showing load progress", [&] {
        auto* progress = static_cast<LoadProgress*>(data);
        progress->show_source = 0;
        gtk_widget_set_visible(GTK_WIDGET(progress->bar), TRUE);
    });
    return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    guarded("showing load progress", [&] {
        auto* progress = static_cast<LoadProgress*>(data);
        if (event == WEBKIT_LOAD_STARTED) {
            progress->stop();
            progress->show_fraction(0);
            progress->show_source = g_timeout_add(kShowAfterMilliseconds, on_show_due, progress);
        } else if (event == WEBKIT_LOAD_FINISHED) {
            progress->stop();
        }
    });
}

void on_progress(WebKitWebView* view, GParamSpec*, gpointer data) {
    guarded("showing load progress", [&] {
        static_cast<LoadProgress*>(data)->show_fraction(
            webkit_web_view_get_estimated_load_progress(view));
    });
}

}  // namespace

void attach_load_progress(WindowRecord& record) {
    auto* progress = new LoadProgress{};
    progress->bar = GTK_PROGRESS_BAR(gtk_progress_bar_new());
    GtkWidget* bar = GTK_WIDGET(progress->bar);
    gtk_widget_add_css_class(bar, "osd");
    gtk_widget_set_valign(bar, GTK_ALIGN_START);
    gtk_widget_set_hexpand(bar, TRUE);
    gtk_widget_set_can_target(bar, FALSE);
    gtk_widget_set_visible(bar, FALSE);
    gtk_overlay_add_overlay(record.overlay, bar);
    g_object_set_data_full(G_OBJECT(record.view.get()), "keluna-load-progress", progress,
                           [](gpointer data) { delete static_cast<LoadProgress*>(data); });
    g_signal_connect(record.view.get(), "load-changed", G_CALLBACK(on_load_changed), progress);
    g_signal_connect(record.view.get(), "notify::estimated-load-progress", G_CALLBACK(on_progress),
                     progress);
}

}  // namespace keluna::shell::gtk
