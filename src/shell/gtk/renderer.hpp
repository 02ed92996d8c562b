// How the windows of a display draw: on the GPU, or on the CPU where GL is only a software
// rasteriser.
#pragma once

#include <gtk/gtk.h>

namespace keluna::shell::gtk {

// Whether windows on `display` draw on the CPU, asked once, before the display's first window is
// realised: GTK's renderer for the display is chosen to match. A web view on such a display
// should draw without acceleration.
[[nodiscard]] bool choose_renderer(GdkDisplay* display);

}  // namespace keluna::shell::gtk
