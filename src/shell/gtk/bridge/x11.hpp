// What only X11 tells about a window: where it is on the screen, where the pointer is, which
// monitor is the primary one. Kept apart because the X11 headers define macros (Status, None,
// Bool) that clash with the shell's names; nothing here includes them.
#pragma once

#include <gtk/gtk.h>

#include <optional>

namespace keluna::shell::gtk::x11 {

// A rectangle in the root window's coordinates, in device pixels.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

[[nodiscard]] bool is_x11(GdkDisplay* display);

// The window's own surface; nullopt when the window is not realised or not on X11.
[[nodiscard]] std::optional<ScreenRect> surface_rect(GtkWindow* window);

// The window with the frame the window manager put around it (the surface itself when there
// is none).
[[nodiscard]] std::optional<ScreenRect> frame_rect(GtkWindow* window);

[[nodiscard]] std::optional<ScreenPoint> pointer(GdkDisplay* display);

// Whether the window manager lets the user do `action` (the name of a _NET_WM_ACTION_* atom)
// to the window, as its _NET_WM_ALLOWED_ACTIONS lists them: false where the list is absent (no
// window manager keeps one). None when the window is not realised on X11.
[[nodiscard]] std::optional<bool> allows(GtkWindow* window, const char* action);

// Borrowed; nullptr when not on X11.
[[nodiscard]] GdkMonitor* primary_monitor(GdkDisplay* display);

}  // namespace keluna::shell::gtk::x11
