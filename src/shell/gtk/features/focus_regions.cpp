#include "shell/gtk/features/focus_regions.hpp"

#include <optional>

#include "shell/features/focus_regions.hpp"
#include "shell/gtk/focus_exit.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/window_parts.hpp"

namespace keluna::shell::gtk {
namespace {

bool holds_something_to_focus(GtkWidget* widget) {
    if (!gtk_widget_get_visible(widget) || !gtk_widget_get_sensitive(widget)) {
        return false;
    }
    if (gtk_widget_get_focusable(widget)) {
        return true;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        if (holds_something_to_focus(child)) {
            return true;
        }
    }
    return false;
}

}  // namespace

FocusRegions::FocusRegions(WindowParts& parts)
    : window_(parts.window), view_(parts.view), bars_(parts.bars), overlay_(parts.overlay) {
    GtkEventController* keys = gtk_shortcut_controller_new();
    // Before the page, which would take F6 for itself.
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(keys), GTK_SHORTCUT_SCOPE_GLOBAL);
    const struct {
        GdkModifierType modifiers;
        gboolean forward;
    } kKeys[] = {{static_cast<GdkModifierType>(0), TRUE}, {GDK_SHIFT_MASK, FALSE}};
    for (const auto& key : kKeys) {
        gtk_shortcut_controller_add_shortcut(
            GTK_SHORTCUT_CONTROLLER(keys),
            gtk_shortcut_new_with_arguments(
                gtk_keyval_trigger_new(GDK_KEY_F6, key.modifiers),
                gtk_callback_action_new(&FocusRegions::on_key, this, nullptr), "b", key.forward));
    }
    gtk_widget_add_controller(GTK_WIDGET(window_), keys);
    // Which Tab press a focus move belongs to (see leave_page).
    GtkEventController* tabs = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(tabs, GTK_PHASE_CAPTURE);
    g_signal_connect(tabs, "key-pressed", G_CALLBACK(&FocusRegions::on_tab), this);
    gtk_widget_add_controller(GTK_WIDGET(window_), tabs);
    set_focus_exit(window_, [this](bool forward) { return leave_page(forward); });
}

FocusRegions::~FocusRegions() {
    set_focus_exit(window_, {});
}

std::vector<GtkWidget*> FocusRegions::regions() const {
    std::vector<GtkWidget*> found{GTK_WIDGET(view_)};
    for (GtkWidget* bar = gtk_widget_get_first_child(GTK_WIDGET(bars_)); bar != nullptr;
         bar = gtk_widget_get_next_sibling(bar)) {
        if (holds_something_to_focus(bar)) {
            found.push_back(bar);
        }
    }
    // Over the page: the downloads entry (the progress bar holds nothing to focus).
    for (GtkWidget* entry = gtk_widget_get_first_child(GTK_WIDGET(overlay_)); entry != nullptr;
         entry = gtk_widget_get_next_sibling(entry)) {
        if (entry != GTK_WIDGET(view_) && holds_something_to_focus(entry)) {
            found.push_back(entry);
        }
    }
    return found;
}

void FocusRegions::move(bool forward) {
    const std::vector<GtkWidget*> found = regions();
    GtkWidget* next = found[features::next_region(found.size(), region_of_focus(found), forward)];
    if (next == GTK_WIDGET(view_)) {
        gtk_widget_grab_focus(next);
        return;
    }
    // The region's first control; a bar never holds the focus itself.
    gtk_widget_child_focus(next, GTK_DIR_TAB_FORWARD);
}

bool FocusRegions::leave_page(bool forward) {
    const std::vector<GtkWidget*> found = regions();
    const std::optional<std::size_t> current = region_of_focus(found);
    if (!current) {
        return false;  // the menu bar's and pop-ups' own moves: GTK's order
    }
    const GtkDirectionType direction = forward ? GTK_DIR_TAB_FORWARD : GTK_DIR_TAB_BACKWARD;
    if (*current == 0) {
        // The page let the keyboard go; the engine passes the Tab on to the window as well,
        // which must not move it a second step.
        left_page_on_ = last_tab_;
    } else if (left_page_on_ != 0 && left_page_on_ == last_tab_) {
        return true;
    } else if (gtk_widget_child_focus(found[*current], direction)) {
        return true;  // to the next control of the same bar
    }
    GtkWidget* next = found[features::next_region(found.size(), *current, forward)];
    if (next == GTK_WIDGET(view_)) {
        // With nothing else shown the keyboard stays in the page, whose next Tab starts over.
        gtk_widget_grab_focus(next);
    } else {
        gtk_widget_child_focus(next, direction);
    }
    return true;
}

std::optional<std::size_t> FocusRegions::region_of_focus(
    const std::vector<GtkWidget*>& found) const {
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window_));
    for (std::size_t i = 0; i < found.size() && focus != nullptr; ++i) {
        if (focus == found[i] || gtk_widget_is_ancestor(focus, found[i])) {
            return i;
        }
    }
    return std::nullopt;
}

gboolean FocusRegions::on_tab(GtkEventControllerKey* keys, guint key, guint, GdkModifierType,
                              gpointer self) {
    if (key == GDK_KEY_Tab || key == GDK_KEY_ISO_Left_Tab || key == GDK_KEY_KP_Tab) {
        static_cast<FocusRegions*>(self)->last_tab_ =
            gtk_event_controller_get_current_event_time(GTK_EVENT_CONTROLLER(keys));
    }
    return FALSE;  // the page, or GTK, takes the Tab
}

gboolean FocusRegions::on_key(GtkWidget*, GVariant* arguments, gpointer self) {
    return guarded("moving the keyboard focus", FALSE, [&]() -> gboolean {
        static_cast<FocusRegions*>(self)->move(g_variant_get_boolean(arguments) != FALSE);
        return TRUE;
    });
}

}  // namespace keluna::shell::gtk
