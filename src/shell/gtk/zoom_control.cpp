// Zoom In, Zoom Out and Actual Size, and the level remembered between starts in a small file
// in the user's state folder for the application. The file is read and written off the main
// thread: start-up never waits on it, and the level arrives when the read has.
#include <glib/gstdio.h>

#include <memory>
#include <string>

#include "shell/features/zoom.hpp"
#include "shell/gtk/guard.hpp"
#include "shell/gtk/internal.hpp"

namespace keluna::shell::gtk {
namespace {

class ZoomControl {
public:
    ZoomControl(WebKitWebView* view, const std::string& identifier) : view_(view) {
        g_autofree char* folder =
            g_build_filename(g_get_user_state_dir(), identifier.c_str(), nullptr);
        g_autofree char* path = g_build_filename(folder, "zoom", nullptr);
        folder_ = folder;
        path_ = path;
        // One writer thread, so that the last level chosen is the last one written.
        writer_ = g_thread_pool_new(&ZoomControl::write, this, 1, FALSE, nullptr);
        cancel_ = adopt_object(g_cancellable_new());
        GObjectPtr<GTask> read =
            adopt_object(g_task_new(nullptr, cancel_.get(), &ZoomControl::on_read, this));
        g_task_set_task_data(read.get(), g_strdup(path_.c_str()), g_free);
        g_task_run_in_thread(read.get(), &ZoomControl::read);
    }

    ~ZoomControl() {
        g_cancellable_cancel(cancel_.get());
        // Lets a level still being written reach the file.
        g_thread_pool_free(writer_, FALSE, TRUE);
    }

    ZoomControl(const ZoomControl&) = delete;
    ZoomControl& operator=(const ZoomControl&) = delete;

    void set(double level) {
        chosen_ = true;
        webkit_web_view_set_zoom_level(view_, level);
        g_thread_pool_push(writer_, new std::string(features::write_zoom_state(level)), nullptr);
    }

    double level() const { return webkit_web_view_get_zoom_level(view_); }

private:
    // On a worker thread: plain file reading, without GIO's virtual file systems.
    static void read(GTask* task, gpointer, gpointer path, GCancellable*) {
        char* content = nullptr;
        gsize length = 0;
        if (!g_file_get_contents(static_cast<const char*>(path), &content, &length, nullptr)) {
            // No file yet (or none readable): the page stays at its size.
            g_task_return_pointer(task, nullptr, nullptr);
            return;
        }
        g_task_return_pointer(task, new std::string(content, length),
                              [](gpointer text) { delete static_cast<std::string*>(text); });
        g_free(content);
    }

    static void on_read(GObject*, GAsyncResult* result, gpointer self) {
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
    static void write(gpointer data, gpointer self) {
        std::unique_ptr<std::string> content(static_cast<std::string*>(data));
        auto* zoom = static_cast<ZoomControl*>(self);
        if (g_mkdir_with_parents(zoom->folder_.c_str(), 0700) != 0) {
            return;
        }
        // Written whole or not at all: a half-written file would read as damaged.
        g_file_set_contents(zoom->path_.c_str(), content->data(),
                            static_cast<gssize>(content->size()), nullptr);
    }

    WebKitWebView* view_;  // owns this object
    std::string folder_;
    std::string path_;
    GThreadPool* writer_ = nullptr;
    GObjectPtr<GCancellable> cancel_;
    bool chosen_ = false;
};

ZoomControl* zoom_of(gpointer data) {
    return static_cast<ZoomControl*>(data);
}

void on_zoom_in(GSimpleAction*, GVariant*, gpointer data) {
    guarded("zooming in", [&] { zoom_of(data)->set(features::zoom_in(zoom_of(data)->level())); });
}

void on_zoom_out(GSimpleAction*, GVariant*, gpointer data) {
    guarded("zooming out", [&] { zoom_of(data)->set(features::zoom_out(zoom_of(data)->level())); });
}

void on_zoom_reset(GSimpleAction*, GVariant*, gpointer data) {
    guarded("resetting the zoom", [&] { zoom_of(data)->set(features::kActualSize); });
}

}  // namespace

void attach_zoom(WindowRecord& record, const Settings& settings) {
    auto* zoom = new ZoomControl(record.view.get(), settings.identifier);
    g_object_set_data_full(G_OBJECT(record.view.get()), "keluna-zoom", zoom,
                           [](gpointer data) { delete static_cast<ZoomControl*>(data); });
    const GActionEntry entries[] = {
        {"zoom-in", on_zoom_in, nullptr, nullptr, nullptr, {}},
        {"zoom-out", on_zoom_out, nullptr, nullptr, nullptr, {}},
        {"zoom-reset", on_zoom_reset, nullptr, nullptr, nullptr, {}},
    };
    g_action_map_add_action_entries(G_ACTION_MAP(record.actions.get()), entries,
                                    G_N_ELEMENTS(entries), zoom);
}

}  // namespace keluna::shell::gtk
