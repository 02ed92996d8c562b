// The application menu: the menu bar's model, the application's own actions (About, Quit)
// and the keys of every item. The window's actions are the window's features'.
#pragma once

#include <gtk/gtk.h>

#include "shell/app.hpp"
#include "shell/gtk/actions.hpp"
#include "shell/gtk/gobject_ptr.hpp"

#include <string>

namespace keluna::shell::gtk {

[[nodiscard]] GObjectPtr<GMenuModel> build_menu_model(const Settings& settings);

// The application's own commands, About and Quit, and the keys of every item.
class AppCommands {
public:
    AppCommands(GtkApplication* application, const Settings& settings, const PackageInfo& package);
    AppCommands(const AppCommands&) = delete;
    AppCommands& operator=(const AppCommands&) = delete;

private:
    static void on_about(GSimpleAction* action, GVariant* parameter, gpointer self);
    static void on_quit(GSimpleAction* action, GVariant* parameter, gpointer self);

    GtkApplication* application_;  // owns these commands' owner
    PackageInfo package_;
    std::string icon_name_;
    FeatureActions actions_;
};

}  // namespace keluna::shell::gtk
