/*
 * Shows a load's progress in a bar over the page, but only once the load has lasted half a second.
 * A started load resets the bar and sets a one-shot timer, whose callback makes the bar visible;
 * the finish stops the timer and hides the bar. A load of 300 ms thus shows nothing, while one of
 * 2 s shows the bar from 500 ms on.
 */
#include "shell/gtk/features/load_progress.hpp"

#include <algorithm>

#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/window_parts.hpp"

namespace keluna::shell::gtk {
namespace {

// Loads quicker than this show nothing: a bar that flashes up and away says less than none.
constexpr guint kShowAfterMilliseconds = 500;
// The least the bar shows: the engine reports no progress until the server answers, and an
// empty bar would not be seen at all.
constexpr double kLeastShown = 0.1;

}  // namespace

LoadProgress::LoadProgress(WindowParts& parts) : bar_(GTK_PROGRESS_BAR(gtk_progress_bar_new())) {
    GtkWidget* bar = GTK_WIDGET(bar_);
    gtk_widget_add_css_class(bar, "osd");
    gtk_widget_set_valign(bar, GTK_ALIGN_START);
    gtk_widget_set_hexpand(bar, TRUE);
    // Clicks on the bar go through to the page below it.
    gtk_widget_set_can_target(bar, FALSE);
    gtk_widget_set_visible(bar, FALSE);
    gtk_overlay_add_overlay(parts.overlay, bar);
    connections_.connect(parts.view, "load-changed", G_CALLBACK(&LoadProgress::on_load_changed),
                         this);
    connections_.connect(parts.view, "notify::estimated-load-progress",
                         G_CALLBACK(&LoadProgress::on_progress), this);
}

LoadProgress::~LoadProgress() {
    // A timer still pending holds a bare pointer to this object.
    if (show_source_ != 0) {
        g_source_remove(show_source_);
    }
}

// Progress of 0 or 0.05 is drawn as 0.1, and 0.4 as it is.
void LoadProgress::show_fraction(double fraction) {
    gtk_progress_bar_set_fraction(bar_, std::max(fraction, kLeastShown));
}

void LoadProgress::stop() {
    if (show_source_ != 0) {
        g_source_remove(show_source_);
        show_source_ = 0;
    }
    gtk_widget_set_visible(GTK_WIDGET(bar_), FALSE);
}

gboolean LoadProgress::on_show_due(gpointer self) {
    guarded("showing load progress", [&] {
        auto* progress = static_cast<LoadProgress*>(self);
        // The source ends with this call, so its id is forgotten: stop() must not remove it again.
        progress->show_source_ = 0;
        gtk_widget_set_visible(GTK_WIDGET(progress->bar_), TRUE);
    });
    return G_SOURCE_REMOVE;
}

void LoadProgress::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    guarded("showing load progress", [&] {
        auto* progress = static_cast<LoadProgress*>(self);
        if (event == WEBKIT_LOAD_STARTED) {
            // A load may start before the last one finished; its timer must go before show_source_
            // is overwritten.
            progress->stop();
            progress->show_fraction(0);
            progress->show_source_ = g_timeout_add(kShowAfterMilliseconds, on_show_due, progress);
        } else if (event == WEBKIT_LOAD_FINISHED) {
            progress->stop();
        }
    });
}

void LoadProgress::on_progress(WebKitWebView* view, GParamSpec*, gpointer self) {
    guarded("showing load progress", [&] {
        // The fraction is kept up while the bar is hidden too, so it appears at the current
        // progress.
        static_cast<LoadProgress*>(self)->show_fraction(
            webkit_web_view_get_estimated_load_progress(view));
    });
}

}  // namespace keluna::shell::gtk
