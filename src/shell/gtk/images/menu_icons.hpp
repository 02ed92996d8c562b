// The icons of a page's menu items, as GTK's menus and the desktop's panel take them: for each
// image, one small PNG (at most kMenuIconSide pixels each way) and one icon object over it,
// made once and shared by every item that shows the image. A page's image may be as large as
// 1024 × 1024; a menu shows it at 16 pixels, twice that on a display of double density.
#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <map>
#include <memory>

#include "shell/bridge/image.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"

namespace keluna::shell::gtk {

inline constexpr int kMenuIconSide = 32;

struct BytesUnref {
    void operator()(GBytes* bytes) const noexcept {
        if (bytes != nullptr) {
            g_bytes_unref(bytes);
        }
    }
};
using BytesPtr = std::unique_ptr<GBytes, BytesUnref>;

// The image scaled down to fit kMenuIconSide (never up), as PNG; null where it cannot be
// encoded.
[[nodiscard]] BytesPtr menu_icon_png(const bridge::Image& image);

class MenuIcons {
public:
    // The image's icon as PNG, and as a GIcon over the same bytes; null where it has none. Both
    // live as long as the image does, or until clear().
    [[nodiscard]] GBytes* png(const std::shared_ptr<const bridge::Image>& image);
    [[nodiscard]] GIcon* icon(const std::shared_ptr<const bridge::Image>& image);

    void clear() { made_.clear(); }
    // Icons held: those of images still alive.
    [[nodiscard]] std::size_t size() const { return made_.size(); }

private:
    struct Made {
        std::weak_ptr<const bridge::Image> image;
        BytesPtr png;
        GObjectPtr<GIcon> icon;
    };
    const Made* made(const std::shared_ptr<const bridge::Image>& image);

    // By the image's address, which a new image may take once the old one is gone: the weak
    // pointer tells them apart.
    std::map<const bridge::Image*, Made> made_;
};

}  // namespace keluna::shell::gtk
