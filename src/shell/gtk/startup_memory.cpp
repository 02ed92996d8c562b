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

#include "shell/gtk/guard.hpp"
#include "shell/gtk/startup_trace.hpp"

namespace keluna::shell::gtk {
namespace {

// The window counts as settled after this long without a frame ...
constexpr gint64 kQuietMicroseconds = 2 * G_USEC_PER_SEC;
// ... or this long after the load, for a page that never stops moving.
constexpr gint64 kLatestMicroseconds = 30 * G_USEC_PER_SEC;
constexpr guint kCheckEveryMilliseconds = 1000;

}  // namespace

StartupMemory::StartupMemory(WebKitWebView* view) {
    connections_.connect(view, "load-changed", G_CALLBACK(&StartupMemory::on_load_changed), this);
}

StartupMemory::~StartupMemory() {
    if (check_source_ != 0) {
        g_source_remove(check_source_);
    }
}

void StartupMemory::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_FINISHED) {
        return;
    }
    guarded("releasing start-up memory", [&] {
        auto* memory = static_cast<StartupMemory*>(self);
        memory->connections_.disconnect(view);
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
        malloc_trim(0);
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
