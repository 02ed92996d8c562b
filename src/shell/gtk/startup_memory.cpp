// Start-up allocates much that it frees again within seconds: the theme's style sheet as it is
// parsed, the font configuration read from XML, the first frames' image buffers (big enough
// that, once one is freed, the allocator raises its threshold for mapping such buffers apart, so
// the later ones come from the heap). The allocator keeps what was freed in the middle of its
// heap resident, for reuse that does not come: 5 to 12 MiB of the UI process's 12 to 20 MiB
// heap under Xvfb. Once the first page is in and the window has stopped drawing it (the engine
// redraws for a few seconds after the load while its overlay scrollbar shows and fades),
// malloc_trim hands the free pages back, once. It takes 3–4 ms of CPU; nothing is drawn
// differently.
#include "shell/gtk/startup_memory.hpp"

#include <malloc.h>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/guard.hpp"
#include "shell/gtk/startup_trace.hpp"

namespace keluna::shell::gtk {
namespace {

// The window counts as settled after this long without a frame ...
constexpr gint64 kQuietMicroseconds = 2 * G_USEC_PER_SEC;
// ... or this long after the load, for a page that never stops moving.
constexpr gint64 kLatestMicroseconds = 30 * G_USEC_PER_SEC;
constexpr guint kCheckEveryMilliseconds = 1000;

constexpr char kSettlingKey[] = "keluna-startup-memory";

// From the first load's end until the trim: frames are counted from the window's frame clock,
// and a check once a second sees whether they have stopped. Kept on the web view; dropping it
// disconnects and removes both.
struct Settling {
    GObjectPtr<GdkFrameClock> clock;
    gulong frames_handler = 0;
    guint check_source = 0;
    gint64 loaded = 0;
    gint64 last_frame = 0;

    ~Settling() {
        if (frames_handler != 0) {
            g_signal_handler_disconnect(clock.get(), frames_handler);
        }
        if (check_source != 0) {
            g_source_remove(check_source);
        }
    }
};

void on_frame(GdkFrameClock*, gpointer settling) {
    static_cast<Settling*>(settling)->last_frame = g_get_monotonic_time();
}

gboolean on_check(gpointer view) {
    constexpr gboolean kAgain = G_SOURCE_CONTINUE;
    constexpr gboolean kDone = G_SOURCE_REMOVE;
    return guarded("releasing start-up memory", kDone, [&] {
        auto* settling = static_cast<Settling*>(g_object_get_data(G_OBJECT(view), kSettlingKey));
        const gint64 now = g_get_monotonic_time();
        if (now - settling->last_frame < kQuietMicroseconds &&
            now - settling->loaded < kLatestMicroseconds) {
            return kAgain;
        }
        malloc_trim(0);
        startup_step("start-up memory released");
        // The source ends by this answer: the state must not remove it again.
        settling->check_source = 0;
        g_object_set_data(G_OBJECT(view), kSettlingKey, nullptr);
        return kDone;
    });
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    guarded("releasing start-up memory", [&] {
        if (event != WEBKIT_LOAD_FINISHED) {
            return;
        }
        g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed),
                                             nullptr);
        auto* settling = new Settling;
        settling->loaded = settling->last_frame = g_get_monotonic_time();
        if (GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(view))) {
            settling->clock = ref_object(clock);
            settling->frames_handler =
                g_signal_connect(clock, "after-paint", G_CALLBACK(on_frame), settling);
        }
        settling->check_source =
            g_timeout_add_full(G_PRIORITY_LOW, kCheckEveryMilliseconds, on_check, view, nullptr);
        g_object_set_data_full(G_OBJECT(view), kSettlingKey, settling,
                               [](gpointer p) { delete static_cast<Settling*>(p); });
    });
}

}  // namespace

void release_startup_memory(WebKitWebView* view) {
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace keluna::shell::gtk
