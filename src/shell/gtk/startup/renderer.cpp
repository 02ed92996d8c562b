// The renderer choice: where GL only emulates a GPU on the CPU (virtual and remote X servers,
// machines or virtual machines without a GPU), GTK's GL renderer and WebKit's accelerated
// compositing each run a JIT-compiled rasteriser and keep GL buffers: about 75 MiB more in the
// UI process and 85 MiB more in the web process under Xvfb, and a slower first frame, for no
// better pictures than drawing on the CPU directly. There the display takes GTK's cairo
// renderer and the web view draws without acceleration. With a GPU both keep their defaults.
//
// The display server is asked first: where it offers a client no way to a GPU, no GL on it can
// be more than a software rasteriser, and the answer costs one request and makes no GL context.
// Only where it could offer one is GL itself asked what it is. (On X11 GTK would start GL as it
// opens the display, to choose the windows' visual: gl_free_start.hpp asks the server before.)
#include "shell/gtk/startup/renderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "shell/gtk/glib/gobject_ptr.hpp"

// Last: the X11 headers define macros (Status, None, Bool) that would clash with names above.
#include <gdk/wayland/gdkwayland.h>
#include <gdk/x11/gdkx.h>

namespace keluna::shell::gtk {
namespace {

// Mesa's GL reaches a GPU on an X server only through the server's DRI3 or DRI2 extension, and
// NVIDIA's through its own (NV-GLX); a server with none of them (Xvfb, Xvnc, most remote
// desktops) leaves every client a software rasteriser.
bool x11_server_offers_gpu(Display* display) {
    int count = 0;
    char** names = XListExtensions(display, &count);
    constexpr std::string_view kGpuExtensions[] = {"DRI3", "DRI2", "NV-GLX"};
    bool offers = false;
    for (int i = 0; i < count && !offers; ++i) {
        offers = std::ranges::find(kGpuExtensions, std::string_view(names[i])) !=
                 std::end(kGpuExtensions);
    }
    if (names != nullptr) {
        XFreeExtensionList(names);
    }
    return offers;
}

// On Wayland a client's GPU buffers reach the compositor as DMA-BUFs (linux-dmabuf), through
// Mesa's wl_drm, or as NVIDIA's EGL streams; a compositor that offers none of them (weston's
// headless and RDP back ends, compositors drawing with pixman) takes shared-memory buffers
// only, which is what a software rasteriser draws into. GDK has bound the registry by now.
bool wayland_compositor_offers_gpu(GdkDisplay* display) {
    constexpr const char* kGpuGlobals[] = {"zwp_linux_dmabuf_v1", "wl_drm", "wl_eglstream_display"};
    return std::ranges::any_of(kGpuGlobals, [display](const char* global) {
        return gdk_wayland_display_query_registry(display, global) != FALSE;
    });
}

// Whether the display server offers its clients any way to a GPU; true where it cannot tell.
bool server_offers_gpu(GdkDisplay* display) {
    if (GDK_IS_X11_DISPLAY(display)) {
        return x11_server_offers_gpu(gdk_x11_display_get_xdisplay(display));
    }
    if (GDK_IS_WAYLAND_DISPLAY(display)) {
        return wayland_compositor_offers_gpu(display);
    }
    return true;
}

// Whether GL on `display` is a software rasteriser (Mesa's llvmpipe, softpipe or swrast,
// Windows' WARP): only a renderer that names itself so counts; anything else, or no answer,
// keeps the defaults. GL_RENDERER is read through libepoxy, the loader GTK itself draws with.
// This makes and realises a GL context: it is asked only where the server offers a GPU.
bool gl_is_software(GdkDisplay* display) {
    g_autoptr(GError) error = nullptr;
    if (!gdk_display_prepare_gl(display, &error)) {
        return false;
    }
    GObjectPtr<GdkGLContext> context = adopt_object(gdk_display_create_gl_context(display, &error));
    if (!context || !gdk_gl_context_realize(context.get(), &error)) {
        return false;
    }
    gdk_gl_context_make_current(context.get());
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string renderer = name != nullptr ? name : "";
    gdk_gl_context_clear_current();
    constexpr std::string_view kSoftware[] = {"llvmpipe", "softpipe", "swrast",
                                              "Software Rasterizer", "Basic Render Driver"};
    return std::ranges::any_of(kSoftware, [&renderer](std::string_view known) {
        return renderer.find(known) != std::string::npos;
    });
}

// GTK takes the renderer for a display's windows from the object data "gsk-renderer" on the
// display first, then from the GSK_RENDERER environment variable, then chooses itself. The
// key is GTK's own, not public API: it is used because no public call of GTK 4 chooses the
// renderer of a window, and the key, unlike the variable, touches no process environment
// (which the web and network processes would inherit) and only this display. A value the
// application or the user already set is kept. Were a later GTK to ignore the key, its own choice
// would stand: nothing breaks, only the saving is lost. It counts only before the display's first
// window is realised.
void prefer_cairo_renderer(GdkDisplay* display) {
    constexpr char kGtkRendererKey[] = "gsk-renderer";
    if (g_object_get_data(G_OBJECT(display), kGtkRendererKey) == nullptr) {
        g_object_set_data(G_OBJECT(display), kGtkRendererKey, const_cast<char*>("cairo"));
    }
}

}  // namespace

bool choose_renderer(GdkDisplay* display) {
    const bool cpu = !server_offers_gpu(display) || gl_is_software(display);
    if (cpu) {
        prefer_cairo_renderer(display);
    }
    return cpu;
}

bool default_x_server_offers_gpu() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return true;  // gtk_init says why in its own words
    }
    const bool offers = x11_server_offers_gpu(display);
    XCloseDisplay(display);
    return offers;
}

}  // namespace keluna::shell::gtk
