// Start-up allocates much that it frees again within seconds: the theme's style sheet as it is
// parsed, the font configuration read from XML, the first frames' image buffers (big enough
// that, once one is freed, the allocator raises its thresholds for mapping such buffers apart
// and for giving the heap's free top back, so the later ones come from the heap and the free
// top stays). The allocator keeps what was freed resident, for reuse that does not come: 8 to
// 13 MiB of the UI process's 17 to 21 MiB heap under Xvfb, most of it at the heap's top.
//
// On X11, cairo uploads each frame to the server through a shared-memory pool (64 MiB of address
// space, 8 MiB touched for a full frame). It frees an upload only once the server has taken it,
// and looks for such uploads only when it makes the next one; when the last frame is freed
// before the server has read it, the pool stays attached until a frame that may never come.
//
// So once the first page is in and the window has stopped drawing it (the engine redraws for a
// few seconds after the load while its overlay scrollbar shows and fades), the heap's free pages
// and cairo's upload pool go back to the system, once. It takes 3–4 ms of CPU and one round trip
// to the X server; nothing is drawn differently, and a later frame makes a new pool.
#include "shell/gtk/startup_memory.hpp"

#include <malloc.h>

#include "shell/gtk/guard.hpp"
#include "shell/gtk/startup_trace.hpp"

// Xlib defines macros (Status among them) that clash with our names: include it last.
#include <cairo-xlib.h>
#include <gdk/x11/gdkx.h>

namespace keluna::shell::gtk {
namespace {

// The window counts as settled after this long without a frame ...
constexpr gint64 kQuietMicroseconds = 2 * G_USEC_PER_SEC;
// ... or this long after the load, for a page that never stops moving.
constexpr gint64 kLatestMicroseconds = 30 * G_USEC_PER_SEC;
constexpr guint kCheckEveryMilliseconds = 1000;

// cairo frees the uploads the server has taken, and then every pool left empty, when it makes
// an upload; an upload made and freed without being sent frees at once. After a round trip
// every upload has been taken, so one small unsent upload empties and detaches the pool. It
// goes through cairo's connection for this display, the one GTK draws with.
void release_x11_upload_pool(GdkDisplay* display) {
    if (!GDK_IS_X11_DISPLAY(display)) {
        return;
    }
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    XSync(xdisplay, False);
    const int screen = DefaultScreen(xdisplay);
    cairo_surface_t* root = cairo_xlib_surface_create(xdisplay, RootWindow(xdisplay, screen),
                                                      DefaultVisual(xdisplay, screen), 1, 1);
    // 64 × 64 pixels, well above the least that cairo uploads through the pool.
    cairo_surface_t* upload = cairo_surface_create_similar_image(root, CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_surface_destroy(upload);
    cairo_surface_destroy(root);
}

}  // namespace

StartupMemory::StartupMemory(WebKitWebView* view, bool draws_on_cpu) : draws_on_cpu_(draws_on_cpu) {
    connections_.connect(view, "load-changed", G_CALLBACK(&StartupMemory::on_load_changed), this);
}

StartupMemory::~StartupMemory() {
    if (check_source_ != 0) {
        g_source_remove(check_source_);
    }
}

void StartupMemory::release() const {
    malloc_trim(0);
    // Only GTK's cairo renderer uploads through the pool; another would find none, and the call
    // would set up cairo's X11 drawing for nothing.
    if (draws_on_cpu_) {
        release_x11_upload_pool(display_);
    }
}

void StartupMemory::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_FINISHED) {
        return;
    }
    guarded("releasing start-up memory", [&] {
        auto* memory = static_cast<StartupMemory*>(self);
        memory->connections_.disconnect(view);
        memory->display_ = gtk_widget_get_display(GTK_WIDGET(view));
        memory->loaded_ = memory->last_frame_ = g_get_monotonic_time();
        // Frames are counted from the window's frame clock; a check once a second sees
        // whether they have stopped.
        if (GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(view))) {
            memory->connections_.connect(clock, "after-paint", G_CALLBACK(&StartupMemory::on_frame),
                                         memory);
        }
        memory->check_source_ = g_timeout_add_full(G_PRIORITY_LOW, kCheckEveryMilliseconds,
                                                   &StartupMemory::on_check, memory, nullptr);
    });
}

void StartupMemory::on_frame(GdkFrameClock*, gpointer self) {
    static_cast<StartupMemory*>(self)->last_frame_ = g_get_monotonic_time();
}

gboolean StartupMemory::on_check(gpointer self) {
    auto* memory = static_cast<StartupMemory*>(self);
    const bool again = guarded("releasing start-up memory", false, [&] {
        const gint64 now = g_get_monotonic_time();
        if (now - memory->last_frame_ < kQuietMicroseconds &&
            now - memory->loaded_ < kLatestMicroseconds) {
            return true;
        }
        memory->release();
        startup_step("start-up memory released");
        memory->connections_.disconnect_all();
        return false;
    });
    if (!again) {
        // The source ends by this answer: it must not be removed again.
        memory->check_source_ = 0;
    }
    return again ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

}  // namespace keluna::shell::gtk
