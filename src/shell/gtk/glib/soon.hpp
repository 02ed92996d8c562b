// Work for the main loop to do once the handler that asks for it has returned: what a user's
// choice in a menu sets off (the page changes its menus, the menu bar is made anew) must not
// run inside GTK's handling of the menu that is closing.
#pragma once

#include <glib.h>

#include <functional>
#include <utility>

#include "shell/gtk/glib/guard.hpp"

namespace keluna::shell::gtk {

inline void soon(std::function<void()> work) {
    using Work = std::function<void()>;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            guarded("carrying out a choice", [&] { (*static_cast<Work*>(data))(); });
            return G_SOURCE_REMOVE;
        },
        new Work(std::move(work)), [](gpointer data) { delete static_cast<Work*>(data); });
}

}  // namespace keluna::shell::gtk
