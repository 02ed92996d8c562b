/*
 * Asks the X server, through Xlib, for what GTK does not tell about a window. Functions that take
 * a window first resolve it to an Xlib display and window id, and those that take a display check
 * that it is an X11 one. Where that fails, the result is empty or null, so callers can tell "not
 * known here" from a real answer. Rectangles and points are in device pixels of the root window,
 * and scaling them is left to the caller.
 */
#include "shell/gtk/bridge/x11.hpp"

#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>

namespace keluna::shell::gtk::x11 {
namespace {

struct Native {
    Display* display;
    ::Window window;
};

// Empty off X11 and also before the window is realised, when it has no surface and so no X window
// id.
std::optional<Native> native_of(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    if (!is_x11(display)) {
        return std::nullopt;
    }
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) {
        return std::nullopt;
    }
    return Native{gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface)};
}

std::optional<ScreenRect> rect_of(Display* display, ::Window window) {
    ::Window root = 0;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    if (XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth) == 0) {
        return std::nullopt;
    }
    ::Window child = 0;
    int root_x = 0;
    int root_y = 0;
    // The x and y from XGetGeometry are relative to the parent, which may be a window manager's
    // frame. Translating the window's own (0, 0) to the root gives its place on the screen.
    if (XTranslateCoordinates(display, window, root, 0, 0, &root_x, &root_y, &child) == 0) {
        return std::nullopt;
    }
    return ScreenRect{root_x, root_y, static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace

bool is_x11(GdkDisplay* display) {
    return display != nullptr && GDK_IS_X11_DISPLAY(display);
}

std::optional<ScreenRect> surface_rect(GtkWindow* window) {
    const auto native = native_of(window);
    if (!native) {
        return std::nullopt;
    }
    return rect_of(native->display, native->window);
}

std::optional<ScreenRect> frame_rect(GtkWindow* window) {
    const auto native = native_of(window);
    if (!native) {
        return std::nullopt;
    }
    // The window manager's frame is the ancestor that is a child of the root window.
    ::Window current = native->window;
    while (true) {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(native->display, current, &root, &parent, &children, &count) == 0) {
            return std::nullopt;
        }
        if (children != nullptr) {
            // Xlib allocates the list of children on each query; just the parent is wanted, so the
            // list is freed at once.
            XFree(children);
        }
        // A window manager that nests the window in two frames is climbed in two steps. Without a
        // frame the parent is the root at once, and the window itself is measured.
        if (parent == 0 || parent == root) {
            break;
        }
        current = parent;
    }
    return rect_of(native->display, current);
}

std::optional<ScreenPoint> pointer(GdkDisplay* display) {
    if (!is_x11(display)) {
        return std::nullopt;
    }
    Display* native = gdk_x11_display_get_xdisplay(display);
    ::Window root = 0;
    ::Window child = 0;
    int root_x = 0;
    int root_y = 0;
    int window_x = 0;
    int window_y = 0;
    unsigned int mask = 0;
    // Returns 0 when the pointer is on another X screen than this root window, which counts as not
    // known.
    if (XQueryPointer(native, DefaultRootWindow(native), &root, &child, &root_x, &root_y, &window_x,
                      &window_y, &mask) == 0) {
        return std::nullopt;
    }
    return ScreenPoint{root_x, root_y};
}

std::optional<bool> allows(GtkWindow* window, const char* action) {
    const auto native = native_of(window);
    if (!native) {
        return std::nullopt;
    }
    // Atoms that no client made yet name nothing the window manager could have listed.
    const Atom list = XInternAtom(native->display, "_NET_WM_ALLOWED_ACTIONS", True);
    const Atom wanted = XInternAtom(native->display, action, True);
    if (list == 0 || wanted == 0) {
        return false;
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length is in units of 32 bits, so at most 1024 atoms are read. A window without the
    // property gives no data and ends as false.
    if (XGetWindowProperty(native->display, native->window, list, 0, 1024, False, XA_ATOM, &type,
                           &format, &count, &after, &data) != Success ||
        data == nullptr) {
        return false;
    }
    bool found = false;
    if (type == XA_ATOM && format == 32) {
        // Format 32 comes as longs, whatever the size of a long.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) {
            found = atoms[i] == wanted;
        }
    }
    // Xlib allocated the data, so it is freed whether or not its type matched.
    XFree(data);
    return found;
}

GdkMonitor* primary_monitor(GdkDisplay* display) {
    return is_x11(display) ? gdk_x11_display_get_primary_monitor(display) : nullptr;
}

}  // namespace keluna::shell::gtk::x11
