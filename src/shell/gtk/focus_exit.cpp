/*
 * Defines a GtkWindow subclass that offers Tab and Shift+Tab moves to an optional callback before
 * GTK's own focus handling. set_focus_exit stores the callback in the window, the focus override
 * calls it, and finalize deletes it.
 */
#include "shell/gtk/focus_exit.hpp"

#include "shell/gtk/glib/guard.hpp"

namespace keluna::shell::gtk {
namespace {

// The parent must stay the first member, as GObject treats a pointer to either as the same.
// GObject runs no C++ constructors or destructors on it, hence a raw pointer set up in init and
// deleted in finalize.
struct KelunaWindow {
    GtkWindow parent;
    FocusExit* exit;
};

struct KelunaWindowClass {
    GtkWindowClass parent_class;
};

GType keluna_window_get_type();
G_DEFINE_TYPE(KelunaWindow, keluna_window, GTK_TYPE_WINDOW)

gboolean keluna_window_focus(GtkWidget* widget, GtkDirectionType direction) {
    auto* window = reinterpret_cast<KelunaWindow*>(widget);
    if (window->exit != nullptr &&
        (direction == GTK_DIR_TAB_FORWARD || direction == GTK_DIR_TAB_BACKWARD)) {
        const bool moved = guarded("moving the keyboard focus", false, [&] {
            return (*window->exit)(direction == GTK_DIR_TAB_FORWARD);
        });
        if (moved) {
            return TRUE;
        }
    }
    // Reached for arrow directions, without an exit, or when the exit returned false.
    return GTK_WIDGET_CLASS(keluna_window_parent_class)->focus(widget, direction);
}

void keluna_window_finalize(GObject* object) {
    auto* window = reinterpret_cast<KelunaWindow*>(object);
    delete window->exit;
    window->exit = nullptr;
    G_OBJECT_CLASS(keluna_window_parent_class)->finalize(object);
}

void keluna_window_class_init(KelunaWindowClass* window_class) {
    GTK_WIDGET_CLASS(window_class)->focus = keluna_window_focus;
    G_OBJECT_CLASS(window_class)->finalize = keluna_window_finalize;
}

void keluna_window_init(KelunaWindow* window) {
    window->exit = nullptr;
}

}  // namespace

GtkWindow* new_window_with_focus_exit() {
    return GTK_WINDOW(g_object_new(keluna_window_get_type(), nullptr));
}

void set_focus_exit(GtkWindow* window, FocusExit exit) {
    // Another kind of window has no `exit` field, so the cast below would reach past its memory.
    if (!G_TYPE_CHECK_INSTANCE_TYPE(window, keluna_window_get_type())) {
        return;
    }
    auto* keluna = reinterpret_cast<KelunaWindow*>(window);
    delete keluna->exit;
    keluna->exit = exit ? new FocusExit(std::move(exit)) : nullptr;
}

}  // namespace keluna::shell::gtk
