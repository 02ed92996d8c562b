// Find in page: a bar above the page with the text to find and the number of matches; Enter
// and Shift+Enter go to the next and previous match, Escape closes the bar.
#include <string>

#include "shell/gtk/guard.hpp"
#include "shell/gtk/internal.hpp"

namespace keluna::shell::gtk {
namespace {

// Enough for any page a person reads through; the count says "more than" beyond it.
constexpr guint kMostMatches = 1000;
// Shared by the search and the count, so that both treat letter case alike. Wrapping lets Next go
// on from the last match to the first.
constexpr guint kOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

// The state behind every callback here: each gets a pointer to it as its data and calls one of the
// methods below.
struct FindBar {
    WebKitWebView* view = nullptr;  // owns this object
    GtkWidget* bar = nullptr;       // belongs to the window's bars
    GtkEditable* entry = nullptr;
    GtkLabel* count = nullptr;

    WebKitFindController* finder() const { return webkit_web_view_get_find_controller(view); }

    // The bar must be visible before its entry can take the focus. Selecting from 0 to -1, the
    // end, lets new typing replace the text of the last search.
    void open() {
        gtk_widget_set_visible(bar, TRUE);
        gtk_widget_grab_focus(GTK_WIDGET(entry));
        gtk_editable_select_region(entry, 0, -1);
    }

    // Ending the search removes the highlights from the page, and the focus goes back to the page,
    // since the entry that held it is now hidden.
    void close() {
        webkit_find_controller_search_finish(finder());
        gtk_label_set_text(count, "");
        gtk_widget_set_visible(bar, FALSE);
        gtk_widget_grab_focus(GTK_WIDGET(view));
    }

    void search() {
        const char* text = gtk_editable_get_text(entry);
        // With nothing to look for, the old highlights and count are cleared instead of starting a
        // search.
        if (text == nullptr || *text == '\0') {
            webkit_find_controller_search_finish(finder());
            gtk_label_set_text(count, "");
            return;
        }
        webkit_find_controller_search(finder(), text, kOptions, kMostMatches);
        // Searching highlights the matches but does not give the total for the label; that comes
        // later, through the counted-matches signal and on_counted.
        webkit_find_controller_count_matches(finder(), text, kOptions, kMostMatches);
    }

    void step(bool forward) {
        // Moving to a next or previous match is only allowed once a search has been started, so
        // without a search text the first step, in either direction, starts one.
        if (webkit_find_controller_get_search_text(finder()) == nullptr) {
            search();
        } else if (forward) {
            webkit_find_controller_search_next(finder());
        } else {
            webkit_find_controller_search_previous(finder());
        }
    }

    // 0 gives "No matches", 1 gives "1 match", 1000 gives "1000 matches", and anything above gives
    // "More than 1000 matches".
    void show_count(guint matches) {
        std::string text;
        if (matches == 0) {
            text = "No matches";
        } else if (matches > kMostMatches) {
            text = "More than " + std::to_string(kMostMatches) + " matches";
        } else {
            text = std::to_string(matches) + (matches == 1 ? " match" : " matches");
        }
        gtk_label_set_text(count, text.c_str());
    }
};

FindBar* bar_of(gpointer data) {
    return static_cast<FindBar*>(data);
}

void on_find(GSimpleAction*, GVariant*, gpointer data) {
    guarded("opening the find bar", [&] { bar_of(data)->open(); });
}

void on_changed(GtkSearchEntry*, gpointer data) {
    guarded("finding in the page", [&] { bar_of(data)->search(); });
}

void on_activate(GtkSearchEntry*, gpointer data) {
    guarded("finding the next match", [&] { bar_of(data)->step(true); });
}

void on_next(gpointer data) {
    guarded("finding the next match", [&] { bar_of(data)->step(true); });
}

void on_previous(gpointer data) {
    guarded("finding the previous match", [&] { bar_of(data)->step(false); });
}

void on_stop(GtkSearchEntry*, gpointer data) {
    guarded("closing the find bar", [&] { bar_of(data)->close(); });
}

// Returning TRUE stops Shift+Enter here; otherwise the entry would also emit activate and step
// forward again. Plain Enter is let through and reaches on_activate.
gboolean on_key(GtkEventControllerKey*, guint key, guint, GdkModifierType state, gpointer data) {
    return guarded("finding in the page", FALSE, [&]() -> gboolean {
        if ((key == GDK_KEY_Return || key == GDK_KEY_KP_Enter) && (state & GDK_SHIFT_MASK)) {
            bar_of(data)->step(false);
            return TRUE;
        }
        return FALSE;
    });
}

void on_counted(WebKitFindController*, guint matches, gpointer data) {
    guarded("counting matches", [&] { bar_of(data)->show_count(matches); });
}

void on_not_found(WebKitFindController*, gpointer data) {
    guarded("counting matches", [&] { bar_of(data)->show_count(0); });
}

GtkWidget* icon_button(const char* icon, const char* tooltip) {
    GtkWidget* button = gtk_button_new_from_icon_name(icon);
    gtk_widget_set_tooltip_text(button, tooltip);
    gtk_button_set_has_frame(GTK_BUTTON(button), FALSE);
    // A click on a button leaves the keyboard in the entry, so typing and Enter go on working
    // there.
    gtk_widget_set_focus_on_click(button, FALSE);
    return button;
}

}  // namespace

void attach_find_bar(WindowRecord& record) {
    auto* find = new FindBar{};
    find->view = record.view.get();
    // The view owns the object from here on and deletes it when it is itself destroyed. The signal
    // connections below hold plain pointers and do not keep it alive.
    g_object_set_data_full(G_OBJECT(record.view.get()), "keluna-find-bar", find,
                           [](gpointer data) { delete static_cast<FindBar*>(data); });

    GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_add_css_class(bar, "toolbar");
    GtkWidget* entry = gtk_search_entry_new();
    gtk_widget_set_size_request(entry, 280, -1);
    GtkWidget* count = gtk_label_new("");
    gtk_widget_add_css_class(count, "dim-label");
    // The label takes up the spare width, which pushes the close button to the far end.
    gtk_widget_set_hexpand(count, TRUE);
    gtk_label_set_xalign(GTK_LABEL(count), 0);
    GtkWidget* previous = icon_button("go-up-symbolic", "Previous match (Shift+Enter)");
    GtkWidget* next = icon_button("go-down-symbolic", "Next match (Enter)");
    GtkWidget* close = icon_button("window-close-symbolic", "Close (Escape)");
    gtk_box_append(GTK_BOX(bar), entry);
    gtk_box_append(GTK_BOX(bar), previous);
    gtk_box_append(GTK_BOX(bar), next);
    gtk_box_append(GTK_BOX(bar), count);
    gtk_box_append(GTK_BOX(bar), close);
    gtk_widget_set_visible(bar, FALSE);
    gtk_box_append(record.bars, bar);

    // Filled in before any signal is connected, since the handlers use these pointers without
    // checking them.
    find->bar = bar;
    find->entry = GTK_EDITABLE(entry);
    find->count = GTK_LABEL(count);
    // Each search is a fresh one; the entry's own delay only slows the count down.
    gtk_search_entry_set_search_delay(GTK_SEARCH_ENTRY(entry), 100);
    g_signal_connect(entry, "search-changed", G_CALLBACK(on_changed), find);
    g_signal_connect(entry, "activate", G_CALLBACK(on_activate), find);
    // The search entry emits stop-search on Escape.
    g_signal_connect(entry, "stop-search", G_CALLBACK(on_stop), find);
    // Swapped connections pass `find` as the first argument, so on_next and on_previous, which
    // take nothing else, serve both the entry's key bindings and the buttons.
    g_signal_connect_swapped(entry, "next-match", G_CALLBACK(on_next), find);
    g_signal_connect_swapped(entry, "previous-match", G_CALLBACK(on_previous), find);
    g_signal_connect_swapped(next, "clicked", G_CALLBACK(on_next), find);
    g_signal_connect_swapped(previous, "clicked", G_CALLBACK(on_previous), find);
    // The plus sign turns the lambda into a plain function pointer, which G_CALLBACK can cast.
    g_signal_connect_swapped(close, "clicked", G_CALLBACK(+[](gpointer data) {
                                 guarded("closing the find bar", [&] { bar_of(data)->close(); });
                             }),
                             find);
    GtkEventController* keys = gtk_event_controller_key_new();
    // The capture phase shows the key to on_key before the text widget inside the entry handles
    // it.
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(on_key), find);
    // The entry takes ownership of the controller, so it is not released here.
    gtk_widget_add_controller(entry, keys);

    WebKitFindController* finder = webkit_web_view_get_find_controller(record.view.get());
    g_signal_connect(finder, "counted-matches", G_CALLBACK(on_counted), find);
    g_signal_connect(finder, "failed-to-find-text", G_CALLBACK(on_not_found), find);

    const GActionEntry entries[] = {{"find", on_find, nullptr, nullptr, nullptr, {}}};
    g_action_map_add_action_entries(G_ACTION_MAP(record.actions.get()), entries,
                                    G_N_ELEMENTS(entries), find);
}

}  // namespace keluna::shell::gtk
