// Processes on the GLib main loop: a child watch hears a launched program's end, a timeout
// source makes a later call; the event loop goes on meanwhile.
#include "shell/gtk/app/processes.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "shell/gtk/glib/guard.hpp"
#include "shell/system/spawn.hpp"
#include "shell/text/message_text.hpp"
#include "shell/text/output.hpp"

namespace keluna::shell::gtk {
namespace {

using Ended = std::function<void(int)>;
using Later = std::function<void()>;

void on_child_ended(GPid pid, gint wait_status, gpointer ended) {
    g_spawn_close_pid(pid);
    guarded("reporting a process's end",
            [&] { (*static_cast<Ended*>(ended))(static_cast<int>(wait_status)); });
}

gboolean on_later(gpointer callback) {
    guarded("running a later call", [&] { (*static_cast<Later*>(callback))(); });
    return G_SOURCE_REMOVE;
}

class MainLoopProcesses final : public Processes {
public:
    explicit MainLoopProcesses(mode_t user_umask) : user_umask_(user_umask) {}

    std::optional<int> start(const std::vector<std::string>& argv, Ended ended) override {
        // The shell keeps what it writes to the user alone (website_data.cpp tightens its
        // umask); a program it starts for the user (the browser, a mail client) is the user's
        // and gets the user's own. Only the spawn sees the user's mask, for a moment.
        const mode_t shells = ::umask(user_umask_);
        const system::Spawned spawned = system::spawn_with_null_streams(argv);
        ::umask(shells);
        if (spawned.error != 0) {
            return spawned.error;
        }
        g_child_watch_add_full(G_PRIORITY_DEFAULT, spawned.pid, on_child_ended,
                               new Ended(std::move(ended)),
                               [](gpointer p) { delete static_cast<Ended*>(p); });
        return std::nullopt;
    }

    void call_later(std::chrono::milliseconds delay, Later callback) override {
        const auto milliseconds =
            static_cast<guint>(std::clamp<long long>(delay.count(), 0, G_MAXINT));
        g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, on_later,
                           new Later(std::move(callback)),
                           [](gpointer p) { delete static_cast<Later*>(p); });
    }

private:
    const mode_t user_umask_;
};

// In the child, between fork and exec: umask is async-signal-safe.
void set_umask_in_child(gpointer mask) {
    ::umask(static_cast<mode_t>(GPOINTER_TO_UINT(mask)));
}

void on_default_program(GObject* file, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<FileToOpen> request(static_cast<FileToOpen*>(data));
    guarded("opening a file with its program", [&] {
        g_autoptr(GError) error = nullptr;
        g_autoptr(GAppInfo) program =
            g_file_query_default_handler_finish(G_FILE(file), result, &error);
        GList uris = {request->uri.data(), nullptr, nullptr};
        // A program started from its desktop entry gets the user's umask in the child; one that
        // the session bus starts (D-Bus activation) is the session's and never sees the shell's.
        const bool opened =
            program != nullptr &&
            (G_IS_DESKTOP_APP_INFO(program)
                 ? g_desktop_app_info_launch_uris_as_manager(
                       G_DESKTOP_APP_INFO(program), &uris, nullptr, G_SPAWN_SEARCH_PATH,
                       set_umask_in_child, GUINT_TO_POINTER(request->user_umask), nullptr, nullptr,
                       &error)
                 : g_app_info_launch_uris(program, &uris, nullptr, &error));
        if (!opened) {
            g_autofree char* path = g_filename_from_uri(request->uri.c_str(), nullptr, nullptr);
            g_autofree char* name = g_path_get_basename(path != nullptr ? path : "");
            text::write_shell_line("no program opened \u201c" + text::cut_for_message(name) +
                                   "\u201d" +
                                   (error != nullptr ? std::string(": ") + error->message : ""));
            if (request->nothing_opened) {
                request->nothing_opened();
            }
        }
    });
}

}  // namespace

mode_t read_user_umask() {
    const mode_t mask = ::umask(0077);
    ::umask(mask);
    return mask;
}

std::unique_ptr<Processes> make_main_loop_processes(mode_t user_umask) {
    return std::make_unique<MainLoopProcesses>(user_umask);
}

void open_with_default_program(FileToOpen file) {
    g_autoptr(GFile) target = g_file_new_for_uri(file.uri.c_str());
    // Finding the program reads the file's first bytes: off the main thread.
    g_file_query_default_handler_async(target, G_PRIORITY_DEFAULT, nullptr, on_default_program,
                                       new FileToOpen(std::move(file)));
}

}  // namespace keluna::shell::gtk
