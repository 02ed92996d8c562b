/*
 * Puts a hidden row of controls among the window's bars and drives the web view's find controller
 * from it. The entry, the keys, the buttons and the `find` action end in open, close, search or
 * step. The engine answers a search later, by signals that end in show_count. The tally in
 * `matches_` is told of searches, steps and counts, and say() turns it into the label's text.
 */
#include "shell/gtk/features/find_bar.hpp"

#include <array>
#include <string>

#include "shell/features/find_count.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/window_parts.hpp"
#include "shell/text/i18n.hpp"

namespace keluna::shell::gtk {
namespace {

// One cap for the search and for the count, so that both requests cover the same matches.
constexpr guint kMostMatches = features::kMostFindMatches;
// Case is ignored, and a step past either end wraps: with 7 matches, next from the seventh lands
// on the first.
constexpr guint kOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

// A button's tooltip: what it does, then its key as the toolkit names keys in the person's
// language ("Shift+Return", "Umschalt+Eingabe"). `text` holds "{key}".
std::string with_key(const char* text, guint key, GdkModifierType modifiers) {
    // GTK hands over a new string, freed on return, after the result has been built from it.
    g_autofree char* label = gtk_accelerator_get_label(key, modifiers);
    return text::fill(text, {{"key", label}});
}

// A button that shows an icon and is heard by its name; the tooltip adds its key. The icon is
// the button's picture only: a screen reader does not announce it apart.
GtkWidget* icon_button(const char* icon, const char* name, const std::string& tooltip) {
    GtkWidget* button = gtk_button_new();
    gtk_button_set_child(
        GTK_BUTTON(button),
        GTK_WIDGET(g_object_new(GTK_TYPE_IMAGE, "icon-name", icon, "accessible-role",
                                GTK_ACCESSIBLE_ROLE_PRESENTATION, nullptr)));
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, name, -1);
    gtk_widget_set_tooltip_text(button, tooltip.c_str());
    gtk_button_set_has_frame(GTK_BUTTON(button), FALSE);
    // A click leaves the keyboard where it was, so the person can go on typing in the entry; Tab
    // still reaches the button.
    gtk_widget_set_focus_on_click(button, FALSE);
    return button;
}

// The cast is unchecked: what is registered as user data must be the FindBar pointer itself.
FindBar* bar_of(gpointer self) {
    return static_cast<FindBar*>(self);
}

}  // namespace

FindBar::FindBar(WindowParts& parts)
    : view_(parts.view),
      bar_(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6)),
      entry_(GTK_EDITABLE(gtk_search_entry_new())),
      count_(GTK_LABEL(gtk_label_new(""))),
      actions_(
          parts.actions,
          std::to_array<GActionEntry>({{"find", &FindBar::on_find, nullptr, nullptr, nullptr, {}}}),
          this) {
    GtkWidget* entry = GTK_WIDGET(entry_);
    GtkWidget* count = GTK_WIDGET(count_);
    gtk_widget_add_css_class(bar_, "toolbar");
    gtk_widget_set_size_request(entry, 280, -1);
    gtk_accessible_update_property(GTK_ACCESSIBLE(entry), GTK_ACCESSIBLE_PROPERTY_LABEL, _("Find"),
                                   -1);
    gtk_widget_add_css_class(count, "dim-label");
    gtk_widget_set_hexpand(count, TRUE);
    // The label expands, so without this its text would sit in the middle of the free width
    // instead of beside the buttons.
    gtk_label_set_xalign(count_, 0);
    // Shown with something to say: an empty label would be read out by its kind.
    gtk_widget_set_visible(count, FALSE);
    // TRANSLATORS: the Find bar's buttons; {key} is the key that does the same, as the
    // desktop names it ("Shift+Return").
    GtkWidget* previous =
        icon_button("go-up-symbolic", _("Previous match"),
                    with_key(_("Previous match ({key})"), GDK_KEY_Return, GDK_SHIFT_MASK));
    GtkWidget* next =
        icon_button("go-down-symbolic", _("Next match"),
                    with_key(_("Next match ({key})"), GDK_KEY_Return, GdkModifierType{}));
    GtkWidget* close = icon_button("window-close-symbolic", _("Close"),
                                   with_key(_("Close ({key})"), GDK_KEY_Escape, GdkModifierType{}));
    gtk_box_append(GTK_BOX(bar_), entry);
    gtk_box_append(GTK_BOX(bar_), previous);
    gtk_box_append(GTK_BOX(bar_), next);
    gtk_box_append(GTK_BOX(bar_), count);
    // The count takes the room between, so that Close stays at the bar's end when it is hidden.
    GtkWidget* room = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_hexpand(room, TRUE);
    gtk_box_append(GTK_BOX(bar_), room);
    gtk_box_append(GTK_BOX(bar_), close);
    // Hidden until open(); a hidden bar is also passed over when F6 moves the focus.
    gtk_widget_set_visible(bar_, FALSE);
    gtk_box_append(parts.bars, bar_);

    // Each search is a fresh one; the entry's own delay only slows the count down.
    gtk_search_entry_set_search_delay(GTK_SEARCH_ENTRY(entry), 100);
    connections_.connect(entry, "search-changed", G_CALLBACK(&FindBar::on_changed), this);
    connections_.connect(entry, "activate", G_CALLBACK(&FindBar::on_activate), this);
    connections_.connect(entry, "stop-search", G_CALLBACK(&FindBar::on_stop), this);
    // The search entry emits this for Ctrl+G and previous-match for Ctrl+Shift+G. The plus sign
    // turns the lambda into a plain function pointer, which G_CALLBACK can cast.
    connections_.connect(entry, "next-match",
                         G_CALLBACK(+[](GtkSearchEntry*, gpointer self) { on_next(self); }), this);
    connections_.connect(entry, "previous-match",
                         G_CALLBACK(+[](GtkSearchEntry*, gpointer self) { on_previous(self); }),
                         this);
    connections_.connect(next, "clicked",
                         G_CALLBACK(+[](GtkButton*, gpointer self) { on_next(self); }), this);
    connections_.connect(previous, "clicked",
                         G_CALLBACK(+[](GtkButton*, gpointer self) { on_previous(self); }), this);
    connections_.connect(close, "clicked",
                         G_CALLBACK(+[](GtkButton*, gpointer self) { on_close(self); }), this);
    GtkEventController* keys = gtk_event_controller_key_new();
    // In the capture phase the key comes here before the text field inside the entry can act on
    // it.
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    connections_.connect(keys, "key-pressed", G_CALLBACK(&FindBar::on_key), this);
    // The entry takes ownership of the controller.
    gtk_widget_add_controller(entry, keys);

    WebKitFindController* found = finder();
    // Answers count_matches; the signal below answers a search or step that found nothing.
    connections_.connect(found, "counted-matches", G_CALLBACK(&FindBar::on_counted), this);
    connections_.connect(found, "failed-to-find-text", G_CALLBACK(&FindBar::on_not_found), this);
}

// The bar is shown first because a hidden widget cannot take the focus. Text left from the last
// time is selected whole, so typing replaces it.
void FindBar::open() {
    gtk_widget_set_visible(bar_, TRUE);
    gtk_widget_grab_focus(GTK_WIDGET(entry_));
    gtk_editable_select_region(entry_, 0, -1);
}

// Ends the engine's search and empties the count but keeps the entry's text for the next open().
// The focus goes to the page, as the control that held it is now hidden.
void FindBar::close() {
    webkit_find_controller_search_finish(finder());
    matches_.cleared();
    say();
    gtk_widget_set_visible(bar_, FALSE);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void FindBar::search() {
    const char* text = gtk_editable_get_text(entry_);
    // An emptied entry ends the search and hides the count.
    if (text == nullptr || *text == '\0') {
        webkit_find_controller_search_finish(finder());
        matches_.cleared();
        say();
        return;
    }
    // The label is not refreshed here: it keeps its last text until the engine's answer reaches
    // show_count.
    matches_.searched();
    webkit_find_controller_search(finder(), text, kOptions, kMostMatches);
    // Searching marks the matches and moves to one; the total comes from this second request,
    // which needs the same text, options and cap to agree with it.
    webkit_find_controller_count_matches(finder(), text, kOptions, kMostMatches);
}

void FindBar::step(bool forward) {
    // Enter can come before the entry's 100 ms delay has started a first search. There is nothing
    // to step through then, so the search starts now.
    if (webkit_find_controller_get_search_text(finder()) == nullptr) {
        search();
        return;
    }
    if (forward) {
        webkit_find_controller_search_next(finder());
    } else {
        webkit_find_controller_search_previous(finder());
    }
    // The engine is not asked to count again, so the tally has to follow the step itself.
    matches_.stepped(forward);
    say();
}

void FindBar::show_count(guint matches) {
    matches_.counted(matches);
    say();
}

// The one place that writes the label; call it after a change to `matches_` that should be seen.
void FindBar::say() {
    const std::string text = matches_.text();
    gtk_label_set_text(count_, text.c_str());
    gtk_widget_set_visible(GTK_WIDGET(count_), !text.empty());
}

void FindBar::on_find(GSimpleAction*, GVariant*, gpointer self) {
    guarded("opening the find bar", [&] { bar_of(self)->open(); });
}

void FindBar::on_changed(GtkSearchEntry*, gpointer self) {
    guarded("finding in the page", [&] { bar_of(self)->search(); });
}

void FindBar::on_activate(GtkSearchEntry*, gpointer self) {
    guarded("finding the next match", [&] { bar_of(self)->step(true); });
}

void FindBar::on_next(gpointer self) {
    guarded("finding the next match", [&] { bar_of(self)->step(true); });
}

void FindBar::on_previous(gpointer self) {
    guarded("finding the previous match", [&] { bar_of(self)->step(false); });
}

void FindBar::on_close(gpointer self) {
    guarded("closing the find bar", [&] { bar_of(self)->close(); });
}

// The search entry emits this on Escape, which thus closes the bar just as the button does.
void FindBar::on_stop(GtkSearchEntry*, gpointer self) {
    on_close(self);
}

gboolean FindBar::on_key(GtkEventControllerKey*, guint key, guint, GdkModifierType state,
                         gpointer self) {
    return guarded("finding in the page", FALSE, [&]() -> gboolean {
        // Only the Shift bit is tested, so Ctrl+Shift+Enter steps back too. TRUE stops the key
        // here, so that it cannot also activate the entry and step forward; plain Enter goes on
        // and arrives in on_activate.
        if ((key == GDK_KEY_Return || key == GDK_KEY_KP_Enter) && (state & GDK_SHIFT_MASK)) {
            bar_of(self)->step(false);
            return TRUE;
        }
        return FALSE;
    });
}

void FindBar::on_counted(WebKitFindController*, guint matches, gpointer self) {
    guarded("counting matches", [&] { bar_of(self)->show_count(matches); });
}

// This signal carries no number, so a failed search is shown as a count of 0.
void FindBar::on_not_found(WebKitFindController*, gpointer self) {
    guarded("counting matches", [&] { bar_of(self)->show_count(0); });
}

}  // namespace keluna::shell::gtk
