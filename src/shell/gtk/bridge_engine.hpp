// The backend's part of serving bridge requests: windows, web views, the system's directories,
// and carrying events into the page.
#pragma once

#include <memory>
#include <string>

#include "shell/bridge/server.hpp"
#include "shell/gtk/internal.hpp"

namespace keluna::shell::gtk {

// For one request from the page in `sender`'s web view; `world` is the bridge's script world
// in that view.
std::unique_ptr<bridge::Engine> make_bridge_engine(ShellApp& app,
                                                   std::shared_ptr<WindowRecord> sender,
                                                   std::string world);

}  // namespace keluna::shell::gtk
