// The application menu: the menu bar's model, the application's own actions (About, Quit)
// and the keys of every item. The window's actions are the window's features'.
#pragma once

#include <gtk/gtk.h>

#include "shell/app.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace keluna::shell::gtk {

[[nodiscard]] GObjectPtr<GMenuModel> build_menu_model(const Settings& settings);

// The actions live as long as `application`.
void install_app_actions(GtkApplication* application, const Settings& settings,
                         const PackageInfo& package);

}  // namespace keluna::shell::gtk
