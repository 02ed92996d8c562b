// What the shell's own dialogs share: a modal window over the shell's, a column with the same
// margins, Escape that closes them as their × does, and their buttons in one row at the end,
// the one that answers last.
#pragma once

#include <gtk/gtk.h>

namespace keluna::shell::gtk {

// A modal dialog over `parent`, `width` wide, that the person does not resize; GTK's list of
// windows holds it until it is destroyed.
inline GtkWindow* new_dialog(GtkWindow* parent, const char* title, int width) {
    GtkWindow* dialog = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(dialog, title);
    gtk_window_set_modal(dialog, TRUE);
    gtk_window_set_transient_for(dialog, parent);
    gtk_window_set_resizable(dialog, FALSE);
    gtk_window_set_default_size(dialog, width, -1);
    return dialog;
}

// The column that holds a dialog's content, with the margins of the shell's dialogs.
inline GtkWidget* dialog_content(int spacing) {
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing);
    gtk_widget_set_margin_top(content, 18);
    gtk_widget_set_margin_bottom(content, 18);
    gtk_widget_set_margin_start(content, 18);
    gtk_widget_set_margin_end(content, 18);
    return content;
}

// Escape asks the dialog to close, as its × does (its "close-request" decides what that means).
inline void close_on_escape(GtkWindow* dialog) {
    GtkEventController* keys = gtk_shortcut_controller_new();
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, static_cast<GdkModifierType>(0)),
                         gtk_named_action_new("window.close")));
    gtk_widget_add_controller(GTK_WIDGET(dialog), keys);
}

// The row of a dialog's two buttons, `other` before `answer` (which is the dialog's default).
inline GtkWidget* dialog_buttons(GtkWidget* other, GtkWidget* answer) {
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    gtk_widget_set_margin_top(buttons, 10);
    gtk_box_append(GTK_BOX(buttons), other);
    gtk_box_append(GTK_BOX(buttons), answer);
    return buttons;
}

}  // namespace keluna::shell::gtk
