// How the windows of a display draw: on the GPU, or on the CPU where GL is only a software
// rasteriser.
#pragma once

#include <gtk/gtk.h>

namespace keluna::shell::gtk {

// Whether windows on `display` draw on the CPU, asked once, before the display's first window is
// realised: GTK's renderer for the display is chosen to match. A web view on such a display
// should draw without acceleration.
[[nodiscard]] bool choose_renderer(GdkDisplay* display);

// Whether the X server that GTK will open (DISPLAY) offers its clients a way to a GPU, asked over
// a connection of its own before GTK opens the display; true where it cannot be asked.
[[nodiscard]] bool default_x_server_offers_gpu();

}  // namespace keluna::shell::gtk
