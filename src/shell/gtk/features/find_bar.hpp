// Find in page: a bar above the page with the text to find and which match is shown of how
// many ("3 of 7 matches"); Enter and Shift+Enter go to the next and previous match, Escape
// closes the bar. Each control is heard by its name ("Find", "Previous match", "Next match",
// "Close").
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "shell/features/find_count.hpp"
#include "shell/gtk/glib/actions.hpp"
#include "shell/gtk/glib/signal.hpp"

namespace keluna::shell::gtk {

struct WindowParts;

class FindBar {
public:
    explicit FindBar(WindowParts& parts);
    FindBar(const FindBar&) = delete;
    FindBar& operator=(const FindBar&) = delete;

private:
    WebKitFindController* finder() const { return webkit_web_view_get_find_controller(view_); }
    void open();
    void close();
    void search();
    void step(bool forward);
    void show_count(guint matches);
    // Puts what the count says on the bar.
    void say();

    static void on_find(GSimpleAction* action, GVariant* parameter, gpointer self);
    static void on_changed(GtkSearchEntry* entry, gpointer self);
    static void on_activate(GtkSearchEntry* entry, gpointer self);
    static void on_next(gpointer self);
    static void on_previous(gpointer self);
    static void on_close(gpointer self);
    static void on_stop(GtkSearchEntry* entry, gpointer self);
    static gboolean on_key(GtkEventControllerKey* keys, guint key, guint code,
                           GdkModifierType state, gpointer self);
    static void on_counted(WebKitFindController* finder, guint matches, gpointer self);
    static void on_not_found(WebKitFindController* finder, gpointer self);

    WebKitWebView* view_;  // the window's, which outlives its features
    GtkWidget* bar_;       // belongs to the window's bars
    GtkEditable* entry_;
    GtkLabel* count_;
    features::FindCount matches_;
    FeatureActions actions_;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
