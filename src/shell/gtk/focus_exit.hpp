// Where the keyboard goes when the page lets it go. The engine hands the focus back to the
// window when Tab moves past the page's last control (Shift+Tab past its first), by asking the
// window to move its focus; GTK's own answer went through the page again or left nothing
// focused, so the keyboard never reached the bars. The window made here asks the window's
// focus exit first (features/focus_regions.hpp sets it), for every Tab move.
#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace keluna::shell::gtk {

// Moves the focus for Tab (`forward`) or Shift+Tab and says so; false leaves the move to GTK.
using FocusExit = std::function<bool(bool forward)>;

// A new window (one reference, GTK's list of windows) that asks its focus exit first.
[[nodiscard]] GtkWindow* new_window_with_focus_exit();

// Sets the focus exit of a window made by new_window_with_focus_exit(); an empty one clears it.
void set_focus_exit(GtkWindow* window, FocusExit exit);

}  // namespace keluna::shell::gtk
