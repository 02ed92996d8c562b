// Processes on the GLib main loop: a child watch hears a launched program's end, a timeout
// source makes a later call; the event loop goes on meanwhile.
#include "shell/gtk/processes.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "shell/gtk/guard.hpp"
#include "shell/system/spawn.hpp"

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

mode_t current_umask() {
    const mode_t mask = ::umask(0077);
    ::umask(mask);
    return mask;
}

class MainLoopProcesses final : public Processes {
public:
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
    // Read when the application is made, before the shell tightens its own.
    mode_t user_umask_ = current_umask();
};

}  // namespace

std::unique_ptr<Processes> make_main_loop_processes() {
    return std::make_unique<MainLoopProcesses>();
}

}  // namespace keluna::shell::gtk
