// The renderer choice: where GL only emulates a GPU on the CPU (virtual and remote X servers,
// machines or virtual machines without a GPU), GTK's GL renderer and WebKit's accelerated
// compositing each run a JIT-compiled rasteriser and keep GL buffers: about 75 MiB more in the
// UI process and 85 MiB more in the web process under Xvfb, and a slower first frame, for no
// better pictures than drawing on the CPU directly. There the display takes GTK's cairo
// renderer and the web view draws without acceleration. With a GPU both keep their defaults.
#include "shell/gtk/renderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "shell/gtk/gobject_ptr.hpp"

namespace keluna::shell::gtk {
namespace {

// Whether GL on `display` is a software rasteriser (Mesa's llvmpipe, softpipe or swrast,
// Windows' WARP): only a renderer that names itself so counts; anything else, or no answer,
// keeps the defaults. GL_RENDERER is read through libepoxy, the loader GTK itself draws with.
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

// The answer kept on the display: absent until decided.
constexpr char kCpuRenderingKey[] = "keluna-cpu-rendering";
constexpr int kDrawOnGpu = 1;
constexpr int kDrawOnCpu = 2;

}  // namespace

bool draw_on_cpu(GdkDisplay* display) {
    if (gpointer known = g_object_get_data(G_OBJECT(display), kCpuRenderingKey)) {
        return GPOINTER_TO_INT(known) == kDrawOnCpu;
    }
    const bool cpu = gl_is_software(display);
    g_object_set_data(G_OBJECT(display), kCpuRenderingKey,
                      GINT_TO_POINTER(cpu ? kDrawOnCpu : kDrawOnGpu));
    if (cpu) {
        prefer_cairo_renderer(display);
    }
    return cpu;
}

}  // namespace keluna::shell::gtk
