// The application menu: the menu bar's model, made from the shell's table of standard menus
// (shell/bridge/menus/standard.hpp), the application's own actions (About, Quit) and the keys
// of every item. The window's actions are the window's features'.
#pragma once

#include <gtk/gtk.h>

#include "shell/app.hpp"
#include "shell/bridge/menus/standard.hpp"
#include "shell/gtk/glib/actions.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"

#include <optional>
#include <string>
#include <vector>

namespace keluna::shell::gtk {

// The action a standard item runs: "app.about", "win.reload", ...
[[nodiscard]] const char* standard_action(bridge::menus::StandardRole role);

// Runs the standard item's action for `widget`'s window.
void run_standard_action(GtkWidget* widget, bridge::menus::StandardRole role);

// Whether the page hears the item's keys first (the editing keys): they are then shown beside
// the item but not bound, since GTK runs a bound key before the web view sees it.
[[nodiscard]] bool page_hears_keys_first(bridge::menus::StandardRole role);

// What a page adds to the shell's own menus: items after the Window menu's own, and the items
// of the Help menu. Null adds nothing.
struct MenuAdditions {
    GMenuModel* window_items = nullptr;
    GMenuModel* help_items = nullptr;
};

[[nodiscard]] GObjectPtr<GMenuModel> build_menu_model(const Settings& settings,
                                                      const MenuAdditions& additions = {});

// A menu of the shell's items of those roles, each in a section of its own: the person's own
// items that a page's bar leaves out of reach.
[[nodiscard]] GObjectPtr<GMenuModel> kept_items_menu(
    const std::vector<bridge::menus::StandardRole>& roles, const std::string& product);

// The application's own commands, About and Quit, and the keys of every item.
class AppCommands {
public:
    AppCommands(GtkApplication* application, const Settings& settings, const PackageInfo& package);
    AppCommands(const AppCommands&) = delete;
    AppCommands& operator=(const AppCommands&) = delete;
    ~AppCommands();

private:
    void show_about();

    static void on_about(GSimpleAction* action, GVariant* parameter, gpointer self);
    static void on_about_gone(gpointer self, GObject* dialog);
    static void on_quit(GSimpleAction* action, GVariant* parameter, gpointer self);

    GtkApplication* application_;  // owns these commands' owner
    PackageInfo package_;
    std::string icon_name_;
    std::optional<WindowIcon> icon_;  // the pixels the program carries
    // The About dialog while it is open; GTK's list of windows holds it, and closing it
    // destroys it.
    GtkWindow* about_ = nullptr;
    FeatureActions actions_;
};

}  // namespace keluna::shell::gtk
