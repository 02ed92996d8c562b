// Images between the bridge's pixels (RGBA, not premultiplied) and the system's forms, given to
// GTK's menus, the desktop's panel and its menus. (Pages' image data is decoded in the image
// decoder's process, never in the shell: images/decoder.hpp.)
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <vector>

#include "shell/bridge/images.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"

namespace keluna::shell::gtk {

// A pixbuf of its own with the image's pixels.
[[nodiscard]] GObjectPtr<GdkPixbuf> pixbuf_of(const bridge::Image& image);

// The image as PNG data (DBusMenu's "icon-data").
[[nodiscard]] std::vector<std::uint8_t> png_of(const bridge::Image& image);

// The image as a StatusNotifierItem's pixmap wants it: 32-bit ARGB, each pixel in network
// byte order (alpha first).
[[nodiscard]] std::vector<std::uint8_t> argb_of(const bridge::Image& image);

}  // namespace keluna::shell::gtk
