// When the portal cannot be reached or the engine ends: the shell's own error page in place of
// a failed main-frame load, retries by themselves, a time-out for a server that never answers,
// and one reload after the web process ended; and the Reload action.
#pragma once

#include <memory>

#include "shell/gtk/window_parts.hpp"

namespace keluna::shell::gtk {

class LoadRecovery {
public:
    // Tries again and reloads through `loads`, as the shell's own loads.
    LoadRecovery(WindowParts& parts, PageLoads& loads);
    ~LoadRecovery();
    LoadRecovery(const LoadRecovery&) = delete;
    LoadRecovery& operator=(const LoadRecovery&) = delete;

private:
    class State;
    std::unique_ptr<State> state_;
};

}  // namespace keluna::shell::gtk
