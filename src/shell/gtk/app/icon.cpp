// The application's icon from pixels compiled into the program. X11 takes the window's as a
// window property; other windowing systems take it from the installed desktop file instead.
#include "shell/gtk/app/icon.hpp"
#include "shell/gtk/glib/guard.hpp"

#include <cstdint>
#include <vector>

// Xlib defines macros (Status among them) that clash with our names: include it last.
#include <gdk/x11/gdkx.h>

namespace keluna::shell::gtk {
namespace {

// X11 takes a window's icon as _NET_WM_ICON: width, height, then ARGB pixels as CARDINALs.
void set_x11_icon(GtkWidget* widget, const std::uint8_t* pixels) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
    if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) {
        return;  // other windowing systems take the icon from the installed desktop file
    }
    GdkDisplay* display = gdk_surface_get_display(surface);
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    std::vector<unsigned long> data;
    data.reserve(2 + 32 * 32);
    data.push_back(32);
    data.push_back(32);
    for (std::size_t i = 0; i < 32 * 32; ++i) {
        const std::uint8_t* p = pixels + i * 4;
        data.push_back((static_cast<unsigned long>(p[3]) << 24) |
                       (static_cast<unsigned long>(p[0]) << 16) |
                       (static_cast<unsigned long>(p[1]) << 8) | p[2]);
    }
    XChangeProperty(xdisplay, gdk_x11_surface_get_xid(surface),
                    gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_ICON"),
                    gdk_x11_get_xatom_by_name_for_display(display, "CARDINAL"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<int>(data.size()));
}

void on_realize(GtkWidget* widget, gpointer pixels) {
    guarded("setting the window icon",
            [&] { set_x11_icon(widget, static_cast<const std::uint8_t*>(pixels)); });
}

}  // namespace

void set_window_icon(GtkWindow* window, WindowIcon icon) {
    // The pixels are compiled in and outlive every window.
    g_signal_connect(window, "realize", G_CALLBACK(on_realize),
                     const_cast<std::uint8_t*>(icon.data()));
}

bool desktop_has_icon(const std::string& name) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        return false;
    }
    return gtk_icon_theme_has_icon(gtk_icon_theme_get_for_display(display), name.c_str()) != FALSE;
}

GObjectPtr<GdkTexture> icon_texture(WindowIcon icon) {
    // The pixels are compiled in and outlive every texture made of them.
    g_autoptr(GBytes) bytes = g_bytes_new_static(icon.data(), icon.size());
    return adopt_object(gdk_memory_texture_new(32, 32, GDK_MEMORY_R8G8B8A8, bytes, 32 * 4));
}

GVariant* icon_image_data(WindowIcon icon) {
    constexpr int kSide = 32;
    return g_variant_new(
        "(iiibii@ay)", kSide, kSide, kSide * 4, TRUE, 8, 4,
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, icon.data(), icon.size(), 1));
}

}  // namespace keluna::shell::gtk
