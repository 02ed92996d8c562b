/*
 * Turns an image into a small PNG and an icon over the same bytes, and caches both per image.
 * png() and icon() go through made(), which returns a live entry or else drops expired ones, then
 * encodes and stores a new one. The pointers handed out are borrowed from the cache, which holds
 * images only weakly.
 */
#include "shell/gtk/images/menu_icons.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

namespace keluna::shell::gtk {

BytesPtr menu_icon_png(const bridge::Image& image) {
    // The pixbuf reads the pixels by these dimensions without knowing the buffer's length, so any
    // other size is refused.
    if (image.width == 0 || image.height == 0 ||
        image.rgba.size() != std::size_t{image.width} * image.height * 4) {
        return nullptr;
    }
    // The page's pixels are read in place: the pixbuf lives only within this call.
    GObjectPtr<GdkPixbuf> pixels = adopt_object(
        gdk_pixbuf_new_from_data(const_cast<guchar*>(image.rgba.data()), GDK_COLORSPACE_RGB, TRUE,
                                 8, static_cast<int>(image.width), static_cast<int>(image.height),
                                 static_cast<int>(image.width) * 4, nullptr, nullptr));
    const double scale =
        std::min(1.0, static_cast<double>(kMenuIconSide) / std::max(image.width, image.height));
    // Rounds to nearest, at least 1: 1024 × 10 scales by 0.03125 to 32 × 0, and the height is
    // raised to 1.
    const int width = std::max(1, static_cast<int>(image.width * scale + 0.5));
    const int height = std::max(1, static_cast<int>(image.height * scale + 0.5));
    GObjectPtr<GdkPixbuf> scaled = scale < 1.0
                                       ? adopt_object(gdk_pixbuf_scale_simple(
                                             pixels.get(), width, height, GDK_INTERP_BILINEAR))
                                       : std::move(pixels);
    gchar* buffer = nullptr;
    gsize size = 0;
    if (!scaled ||
        !gdk_pixbuf_save_to_buffer(scaled.get(), &buffer, &size, "png", nullptr, nullptr)) {
        return nullptr;
    }
    // The bytes take over the buffer, so it is not freed here.
    return BytesPtr(g_bytes_new_take(buffer, size));
}

const MenuIcons::Made* MenuIcons::made(const std::shared_ptr<const bridge::Image>& image) {
    if (!image) {
        return nullptr;
    }
    if (const auto found = made_.find(image.get());
        found != made_.end() && found->second.image.lock() == image) {
        return &found->second;
    }
    // Whatever was made for images that are gone goes before anything new is made.
    std::erase_if(made_, [](const auto& entry) { return entry.second.image.expired(); });
    BytesPtr png = menu_icon_png(*image);
    // A failure is not stored: the next call for the image tries again.
    if (!png) {
        return nullptr;
    }
    GObjectPtr<GIcon> icon = adopt_object(g_bytes_icon_new(png.get()));
    auto& entry = made_[image.get()];
    entry = Made{image, std::move(png), std::move(icon)};
    // Map entries stay in place as others are added, so the pointer holds until this entry is
    // erased.
    return &entry;
}

GBytes* MenuIcons::png(const std::shared_ptr<const bridge::Image>& image) {
    const Made* entry = made(image);
    return entry != nullptr ? entry->png.get() : nullptr;
}

GIcon* MenuIcons::icon(const std::shared_ptr<const bridge::Image>& image) {
    const Made* entry = made(image);
    return entry != nullptr ? entry->icon.get() : nullptr;
}

}  // namespace keluna::shell::gtk
