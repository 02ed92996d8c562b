/*
 * Converts the bridge's RGBA pixels into a pixbuf, PNG data or ARGB bytes; png_of encodes what
 * pixbuf_of makes, while argb_of only reorders bytes.
 */
#include "shell/gtk/images/images.hpp"

namespace keluna::shell::gtk {

GObjectPtr<GdkPixbuf> pixbuf_of(const bridge::Image& image) {
    // g_bytes_new copies the pixels, so the pixbuf stays valid after the image is gone.
    GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
        static_cast<int>(image.height), static_cast<int>(image.width) * 4);
    // The pixbuf holds its own reference to the bytes.
    g_bytes_unref(bytes);
    return adopt_object(pixbuf);
}

std::vector<std::uint8_t> png_of(const bridge::Image& image) {
    GObjectPtr<GdkPixbuf> pixbuf = pixbuf_of(image);
    gchar* buffer = nullptr;
    gsize size = 0;
    if (!pixbuf ||
        !gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", nullptr, nullptr)) {
        return {};
    }
    std::vector<std::uint8_t> out(reinterpret_cast<const std::uint8_t*>(buffer),
                                  reinterpret_cast<const std::uint8_t*>(buffer) + size);
    g_free(buffer);
    return out;
}

std::vector<std::uint8_t> argb_of(const bridge::Image& image) {
    std::vector<std::uint8_t> out(image.rgba.size());
    // A pixel of 10, 20, 30, 40 becomes 40, 10, 20, 30; trailing bytes short of a whole pixel stay
    // zero.
    for (std::size_t at = 0; at + 3 < image.rgba.size(); at += 4) {
        out[at] = image.rgba[at + 3];
        out[at + 1] = image.rgba[at];
        out[at + 2] = image.rgba[at + 1];
        out[at + 3] = image.rgba[at + 2];
    }
    return out;
}

}  // namespace keluna::shell::gtk
