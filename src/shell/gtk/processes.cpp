// Processes on the GLib main loop: a child watch hears a launched program's end, a timeout
// source makes a later call; the event loop goes on meanwhile.
#include <algorithm>
#include <memory>

#include <glib.h>
#include "shell/gtk/guard.hpp"

#include "shell/gtk/processes.hpp"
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

class MainLoopProcesses final : public Processes {
public:
    std::optional<int> start(const std::vector<std::string>& argv, Ended ended) override {
        const system::Spawned spawned = system::spawn_with_null_streams(argv);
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
};

}  // namespace

std::unique_ptr<Processes> make_main_loop_processes() {
    return std::make_unique<MainLoopProcesses>();
}

}  // namespace keluna::shell::gtk
