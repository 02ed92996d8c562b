// How the windows of a display draw: on the GPU, or on the CPU where GL is only a software
// rasteriser.
#pragma once

#include <gtk/gtk.h>

namespace keluna::shell::gtk {

// Whether windows on `display` draw on the CPU; decided once per display, and before its first
// window is realised, GTK's renderer for it is chosen to match. A web view on such a display
// should draw without acceleration.
[[nodiscard]] bool draw_on_cpu(GdkDisplay* display);

}  // namespace keluna::shell::gtk
