// Drawing frees much that the allocators keep for reuse that does not come. Start-up parses the
// theme's style sheet and the font configuration and draws the first frames; every frame drawn
// on the CPU renders into an image buffer big enough (4 MiB for a 1280 × 840 window) that, once
// one is freed, the allocator raises its thresholds for mapping such buffers apart and for
// giving the heap's free top back, so the later ones come from the heap and their pages stay:
// 8 to 13 MiB of the UI process's 17 to 21 MiB heap after the first page under Xvfb.
//
// On X11, cairo uploads each frame to the server through a shared-memory pool (64 MiB of address
// space, about 4 MiB touched for a 1280 × 840 frame). It frees an upload only once it knows that
// the server has taken it, and looks for such uploads only when it makes the next one. An upload
// of the whole window is known to be taken by the time it is freed; one of a part of it, as
// every frame of a page below the menu bar is, is still pending then, so after the last frame of
// a burst the pool stayed, and the heap kept its free top, for as long as nothing was drawn.
//
// So whenever the window has drawn and then stopped for a second, that memory goes back to the
// system: the heap's free pages and cairo's pool. It takes 1 to 4 ms of CPU and one round trip
// to the X server, only after frames (a window at rest arms nothing); nothing is drawn
// differently, and the next frame makes a new pool. While frames follow each other, the pool
// and the buffers are reused: giving them back after every frame, as cairo does for a window
// drawn whole, made the UI process spend four times the CPU while a page animates (2.5 s
// instead of 0.6 s over the 3 s in which the overlay scroll bar fades after a load).
#include "shell/gtk/startup/frame_memory.hpp"

#include <malloc.h>

#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/startup/startup_trace.hpp"

// Xlib defines macros (Status among them) that clash with our names: include it last.
#include <cairo-xlib.h>
#include <gdk/x11/gdkx.h>

namespace keluna::shell::gtk {
namespace {

// The window has stopped drawing after a second without a frame (not between the flicks of a
// scroll, which would give back what the next flick takes again) ...
constexpr gint64 kQuietMicroseconds = G_TIME_SPAN_SECOND;
// ... or, for a page that never stops moving, after this long of drawing.
constexpr gint64 kLongestMicroseconds = 30 * G_TIME_SPAN_SECOND;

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

FrameMemory::FrameMemory(WebKitWebView* view, bool draws_on_cpu) : draws_on_cpu_(draws_on_cpu) {
    connections_.connect(view, "load-changed", G_CALLBACK(&FrameMemory::on_load_changed), this);
}

FrameMemory::~FrameMemory() {
    if (check_source_ != 0) {
        g_source_remove(check_source_);
    }
}

void FrameMemory::release() {
    malloc_trim(0);
    // Only GTK's cairo renderer uploads through the pool; another would find none, and the call
    // would set up cairo's X11 drawing for nothing.
    if (draws_on_cpu_) {
        release_x11_upload_pool(display_);
    }
    if (!released_) {
        released_ = true;
        startup_step("start-up memory released");
    }
}

void FrameMemory::arm_check(gint64 delay_microseconds) {
    const auto delay = static_cast<guint>((delay_microseconds + 999) / G_TIME_SPAN_MILLISECOND);
    check_source_ =
        g_timeout_add_full(G_PRIORITY_LOW, delay, &FrameMemory::on_check, this, nullptr);
}

void FrameMemory::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_FINISHED) {
        return;
    }
    guarded("giving frame memory back", [&] {
        auto* memory = static_cast<FrameMemory*>(self);
        memory->connections_.disconnect(view);
        memory->display_ = gtk_widget_get_display(GTK_WIDGET(view));
        // Start-up's garbage goes with the first release, whether or not the load drew.
        memory->drawing_since_ = memory->last_frame_ = g_get_monotonic_time();
        memory->arm_check(kQuietMicroseconds);
        // Frames are counted from the window's frame clock, which lives as long as the window.
        if (GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(view))) {
            memory->connections_.connect(clock, "after-paint", G_CALLBACK(&FrameMemory::on_frame),
                                         memory);
        }
    });
}

void FrameMemory::on_frame(GdkFrameClock*, gpointer self) {
    auto* memory = static_cast<FrameMemory*>(self);
    memory->last_frame_ = g_get_monotonic_time();
    if (memory->check_source_ == 0) {
        memory->drawing_since_ = memory->last_frame_;
        memory->arm_check(kQuietMicroseconds);
    }
}

gboolean FrameMemory::on_check(gpointer self) {
    auto* memory = static_cast<FrameMemory*>(self);
    // This source ends with this call, whatever comes of it.
    memory->check_source_ = 0;
    guarded("giving frame memory back", [&] {
        const gint64 now = g_get_monotonic_time();
        const gint64 quiet = now - memory->last_frame_;
        if (quiet < kQuietMicroseconds && now - memory->drawing_since_ < kLongestMicroseconds) {
            // Looked at again when the last frame is a second old, unless another comes.
            memory->arm_check(kQuietMicroseconds - quiet);
            return;
        }
        memory->release();
    });
    return G_SOURCE_REMOVE;
}

}  // namespace keluna::shell::gtk
