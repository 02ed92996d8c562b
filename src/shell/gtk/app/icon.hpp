// The window's icon from pixels compiled into the program.
#pragma once

#include <gtk/gtk.h>

#include "shell/settings.hpp"

namespace keluna::shell::gtk {

// Sets the icon where the windowing system takes one from the window (X11), once the window
// is realised; the pixels must outlive the window.
void set_window_icon(GtkWindow* window, WindowIcon icon);

}  // namespace keluna::shell::gtk
