// Images between the bridge's pixels (RGBA, not premultiplied) and the system's forms: decoded
// from any format GdkPixbuf reads, and given to GTK's menus, the desktop's panel and its menus.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <span>
#include <vector>

#include "shell/bridge/images.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/result.hpp"

namespace keluna::shell::gtk {

// Decodes image data: PNG, JPEG, GIF (its first frame), BMP, ICO or SVG. An image larger than
// the bridge's bounds is refused as soon as its size is known, before its pixels are decoded.
[[nodiscard]] Result<bridge::Image> decode_image(std::span<const std::uint8_t> data);

// A pixbuf of its own with the image's pixels.
[[nodiscard]] GObjectPtr<GdkPixbuf> pixbuf_of(const bridge::Image& image);

// The image as PNG data (DBusMenu's "icon-data").
[[nodiscard]] std::vector<std::uint8_t> png_of(const bridge::Image& image);

// The image as a StatusNotifierItem's pixmap wants it: 32-bit ARGB, each pixel in network
// byte order (alpha first).
[[nodiscard]] std::vector<std::uint8_t> argb_of(const bridge::Image& image);

}  // namespace keluna::shell::gtk
