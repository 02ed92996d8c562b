// The application's website data: one network session for every web view.
#pragma once

#include <webkit/webkit.h>

#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/settings.hpp"

namespace keluna::shell::gtk {

// Cookies, storage and the HTTP cache in the user's folders for the application.
[[nodiscard]] GObjectPtr<WebKitNetworkSession> create_network_session(const Settings& settings);

}  // namespace keluna::shell::gtk
