// The small × of the shell's bars and entries that dismisses them.
#pragma once

#include <gtk/gtk.h>

namespace keluna::shell::gtk {

// A frameless close icon whose tooltip is also what screen readers call it.
inline GtkWidget* close_button(const char* label) {
    GtkWidget* button = gtk_button_new_from_icon_name("window-close-symbolic");
    gtk_widget_set_tooltip_text(button, label);
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, label,
                                   -1);
    gtk_button_set_has_frame(GTK_BUTTON(button), FALSE);
    return button;
}

}  // namespace keluna::shell::gtk
