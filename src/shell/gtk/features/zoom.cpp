#include "shell/gtk/features/zoom.hpp"

#include <array>
#include <memory>
#include <string>

#include "shell/features/zoom.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/window_parts.hpp"
#include "shell/system/private_files.hpp"
#include "shell/system/read_file.hpp"
#include "shell/text/output.hpp"

namespace keluna::shell::gtk {
namespace {

// The file holds one number; anything longer is not the shell's.
constexpr std::size_t kMostZoomFileBytes = 4096;

}  // namespace

ZoomControl::ZoomControl(WindowParts& parts) : view_(parts.view) {
    folder_ = parts.state_folder;
    path_ = folder_ + "/zoom";
    // One writer thread, so that the last level chosen is the last one written.
    writer_ = g_thread_pool_new(&ZoomControl::write, this, 1, FALSE, nullptr);
    cancel_ = adopt_object(g_cancellable_new());
    GObjectPtr<GTask> task =
        adopt_object(g_task_new(nullptr, cancel_.get(), &ZoomControl::on_read, this));
    g_task_set_task_data(task.get(), g_strdup(path_.c_str()), g_free);
    g_task_run_in_thread(task.get(), &ZoomControl::read);
    actions_.emplace(parts.actions,
                     std::to_array<GActionEntry>({
                         {"zoom-in", &ZoomControl::on_zoom_in, nullptr, nullptr, nullptr, {}},
                         {"zoom-out", &ZoomControl::on_zoom_out, nullptr, nullptr, nullptr, {}},
                         {"zoom-reset", &ZoomControl::on_zoom_reset, nullptr, nullptr, nullptr, {}},
                     }),
                     this);
}

ZoomControl::~ZoomControl() {
    actions_.reset();
    g_cancellable_cancel(cancel_.get());
    // Lets a level still being written reach the file.
    g_thread_pool_free(writer_, FALSE, TRUE);
}

void ZoomControl::set(double level) {
    chosen_ = true;
    webkit_web_view_set_zoom_level(view_, level);
    g_thread_pool_push(writer_, new std::string(features::write_zoom_state(level)), nullptr);
}

double ZoomControl::level() const {
    return webkit_web_view_get_zoom_level(view_);
}

// On a worker thread: the file as the shell reads every small file, so that whatever stands in
// its place (a pipe, a device, a huge file) is not waited for or read.
void ZoomControl::read(GTask* task, gpointer, gpointer path, GCancellable*) {
    auto content = system::read_regular_file(static_cast<const char*>(path), kMostZoomFileBytes);
    if (!content) {
        // No file yet (or none readable): the page stays at its size.
        g_task_return_pointer(task, nullptr, nullptr);
        return;
    }
    g_task_return_pointer(task, new std::string(content->begin(), content->end()),
                          [](gpointer text) { delete static_cast<std::string*>(text); });
}

void ZoomControl::on_read(GObject*, GAsyncResult* result, gpointer self) {
    g_autoptr(GError) error = nullptr;
    std::unique_ptr<std::string> content(
        static_cast<std::string*>(g_task_propagate_pointer(G_TASK(result), &error)));
    if (error != nullptr || !content) {
        // Cancelled (the window is gone, so `self` is too) or nothing to restore.
        return;
    }
    guarded("restoring the zoom level", [&] {
        auto* zoom = static_cast<ZoomControl*>(self);
        // A level chosen while the file was read is the newer one.
        if (!zoom->chosen_) {
            webkit_web_view_set_zoom_level(zoom->view_, features::read_zoom_state(*content));
        }
    });
}

// On the writer thread.
void ZoomControl::write(gpointer data, gpointer self) {
    std::unique_ptr<std::string> content(static_cast<std::string*>(data));
    auto* zoom = static_cast<ZoomControl*>(self);
    // Written whole or not at all, for the user alone: a half-written file would read as
    // damaged.
    Status saved = system::make_private_folder(zoom->folder_);
    if (saved) {
        saved = system::write_private_file(zoom->path_, *content);
    }
    if (!saved) {
        // The window keeps the level; only the next start will not have it.
        text::write_shell_line("the zoom level could not be saved: " + saved.error().message);
    }
}

void ZoomControl::on_zoom_in(GSimpleAction*, GVariant*, gpointer self) {
    guarded("zooming in", [&] {
        auto* zoom = static_cast<ZoomControl*>(self);
        zoom->set(features::zoom_in(zoom->level()));
    });
}

void ZoomControl::on_zoom_out(GSimpleAction*, GVariant*, gpointer self) {
    guarded("zooming out", [&] {
        auto* zoom = static_cast<ZoomControl*>(self);
        zoom->set(features::zoom_out(zoom->level()));
    });
}

void ZoomControl::on_zoom_reset(GSimpleAction*, GVariant*, gpointer self) {
    guarded("resetting the zoom",
            [&] { static_cast<ZoomControl*>(self)->set(features::kActualSize); });
}

}  // namespace keluna::shell::gtk
