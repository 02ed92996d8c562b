// The application menu: the standard menus and items of the shell's table, the application's
// own actions, and the keys of the table. The window's actions are its features'
// (window_commands.cpp and the others, each in its file).
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/app/icon.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/menus/app_menu.hpp"
#include "shell/gtk/menus/menu_text.hpp"
#include "shell/text/i18n.hpp"

namespace keluna::shell::gtk {
namespace {

using bridge::menus::ShellCommand;
using bridge::menus::ShellKey;
using bridge::menus::StandardItem;
using bridge::menus::StandardRole;

// GTK's accelerators of the keys, in their table's order.
template <class Keys>
std::vector<std::string> accelerators_of(const Keys& keys) {
    std::vector<std::string> out;
    for (const std::string_view key : keys) {
        if (key.empty()) {
            continue;
        }
        if (auto parsed = bridge::menus::parse_accelerator(key)) {
            for (std::string& accelerator : gtk_accelerators(parsed.value())) {
                out.push_back(std::move(accelerator));
            }
        }
    }
    return out;
}

// The keyboard's own keys for the shell's commands, which pages cannot name.
const char* keyboard_key(ShellCommand command) {
    return command == ShellCommand::back ? "Back" : "Forward";
}

const char* command_action(ShellCommand command) {
    return command == ShellCommand::back ? "win.back" : "win.forward";
}

void set_accels(GtkApplication* application, const char* action,
                const std::vector<std::string>& keys) {
    std::vector<const char*> list;
    for (const std::string& key : keys) {
        list.push_back(key.c_str());
    }
    list.push_back(nullptr);
    gtk_application_set_accels_for_action(application, action, list.data());
}

GObjectPtr<GMenuItem> menu_item(const StandardItem& item, const std::string& product) {
    const std::string label = label_text(bridge::menus::with_product_name(_(item.text), product));
    GObjectPtr<GMenuItem> entry =
        adopt_object(g_menu_item_new(label.c_str(), standard_action(item.role)));
    if (item.page_hears_keys_first) {
        // Shown beside the item only: the key itself reaches the page.
        if (const auto shown = accelerators_of(item.keys); !shown.empty()) {
            g_menu_item_set_attribute(entry.get(), "accel", "s", shown.front().c_str());
        }
    }
    return entry;
}

// One menu of the bar: its sections in the table's order, then what a page adds.
GObjectPtr<GMenu> standard_menu(std::string_view title, const std::string& product,
                                GMenuModel* addition) {
    GObjectPtr<GMenu> menu = adopt_object(g_menu_new());
    GObjectPtr<GMenu> section;
    const StandardItem* previous = nullptr;
    auto close_section = [&] {
        if (section) {
            g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
            section.reset();
        }
    };
    for (const StandardItem& item : bridge::menus::standard_items()) {
        if (item.menu != title) {
            continue;
        }
        if (previous != nullptr && previous->section != item.section) {
            close_section();
        }
        previous = &item;
        if (!section) {
            section = adopt_object(g_menu_new());
        }
        g_menu_append_item(section.get(), menu_item(item, product).get());
    }
    close_section();
    if (addition != nullptr) {
        g_menu_append_section(menu.get(), nullptr, addition);
    }
    return menu;
}

}  // namespace

const char* standard_action(StandardRole role) {
    switch (role) {
        case StandardRole::about:
            return "app.about";
        case StandardRole::site_permissions:
            return "app.site-permissions";
        case StandardRole::quit:
            return "app.quit";
        case StandardRole::close_window:
            return "win.close";
        case StandardRole::print:
            return "win.print";
        case StandardRole::undo:
            return "win.undo";
        case StandardRole::redo:
            return "win.redo";
        case StandardRole::cut:
            return "win.cut";
        case StandardRole::copy:
            return "win.copy";
        case StandardRole::paste:
            return "win.paste";
        case StandardRole::select_all:
            return "win.select-all";
        case StandardRole::find:
            return "win.find";
        case StandardRole::toggle_fullscreen:
            return "win.toggle-fullscreen";
        case StandardRole::reload:
            return "win.reload";
        case StandardRole::zoom_in:
            return "win.zoom-in";
        case StandardRole::zoom_out:
            return "win.zoom-out";
        case StandardRole::actual_size:
            return "win.zoom-reset";
        case StandardRole::show_downloads:
            return "win.show-downloads";
        case StandardRole::minimise:
            return "win.minimize";
        case StandardRole::zoom_window:
            return "win.zoom";
        case StandardRole::website:
            return "win.website";
    }
    return "";
}

void run_standard_action(GtkWidget* widget, StandardRole role) {
    gtk_widget_activate_action(widget, standard_action(role), nullptr);
}

bool page_hears_keys_first(StandardRole role) {
    return bridge::menus::standard_item(role).page_hears_keys_first;
}

GObjectPtr<GMenuModel> build_menu_model(const Settings& settings, const MenuAdditions& additions) {
    const std::string& product = settings.product_name;
    GObjectPtr<GMenu> bar = adopt_object(g_menu_new());
    for (const std::string_view title : bridge::menus::standard_menu_titles()) {
        GMenuModel* addition = title == "Window" ? additions.window_items
                               : title == "Help" ? additions.help_items
                                                 : nullptr;
        GObjectPtr<GMenu> menu = standard_menu(title, product, addition);
        // The application menu is titled with the product's name.
        const std::string label = label_text(title.empty() ? std::string_view(product) : _(title));
        g_menu_append_submenu(bar.get(), label.c_str(), G_MENU_MODEL(menu.get()));
    }
    return GObjectPtr<GMenuModel>(G_MENU_MODEL(bar.release()));
}

GObjectPtr<GMenuModel> kept_items_menu(const std::vector<StandardRole>& roles,
                                       const std::string& product) {
    GObjectPtr<GMenu> menu = adopt_object(g_menu_new());
    for (const StandardRole role : roles) {
        GObjectPtr<GMenu> section = adopt_object(g_menu_new());
        g_menu_append_item(section.get(),
                           menu_item(bridge::menus::standard_item(role), product).get());
        g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
    }
    return GObjectPtr<GMenuModel>(G_MENU_MODEL(menu.release()));
}

AppCommands::AppCommands(GtkApplication* application, const Settings& settings,
                         const PackageInfo& package)
    : application_(application),
      package_(package),
      icon_name_(settings.identifier),
      icon_(settings.default_window_icon),
      actions_(G_ACTION_MAP(application),
               std::to_array<GActionEntry>({
                   {"about", &AppCommands::on_about, nullptr, nullptr, nullptr, {}},
                   {"quit", &AppCommands::on_quit, nullptr, nullptr, nullptr, {}},
               }),
               this) {
    for (const StandardItem& item : bridge::menus::standard_items()) {
        if (const auto keys = accelerators_of(item.keys);
            !keys.empty() && !item.page_hears_keys_first) {
            set_accels(application, standard_action(item.role), keys);
        }
    }
    for (const ShellKey& key : bridge::menus::other_shell_keys()) {
        if (key.command) {
            auto keys = accelerators_of(std::array{key.keys});
            keys.emplace_back(keyboard_key(*key.command));
            set_accels(application, command_action(*key.command), keys);
        }
    }
}

AppCommands::~AppCommands() {
    if (about_ != nullptr) {
        g_object_weak_unref(G_OBJECT(about_), &AppCommands::on_about_gone, this);
        gtk_window_destroy(about_);
    }
}

void AppCommands::on_about(GSimpleAction*, GVariant*, gpointer self) {
    guarded("showing the about dialog", [&] { static_cast<AppCommands*>(self)->show_about(); });
}

void AppCommands::show_about() {
    if (about_ != nullptr) {
        gtk_window_present(about_);
        return;
    }
    const std::string version = package_.version.to_string();
    const std::string title = bridge::menus::with_product_name(
        _(bridge::menus::standard_item(StandardRole::about).text), package_.name);
    // The logo is the application's icon: found in the icon theme by the application id
    // where the package installed it, else the pixels the program carries (the theme's
    // missing-image picture would stand in for it). The website link reads as the portal's
    // address. A custom licence text makes the dialog offer it on a page of its own. The
    // title comes last: the name and the version give the dialog a title of the toolkit's
    // own, and it is called what its menu item says.
    const bool named = !icon_ || desktop_has_icon(icon_name_);
    GObjectPtr<GdkTexture> pixels = named ? nullptr : icon_texture(*icon_);
    about_ = GTK_WINDOW(gtk_about_dialog_new());
    g_object_set(about_, "program-name", package_.name.c_str(), "version", version.c_str(),
                 "comments", _(package_.description.c_str()), named ? "logo-icon-name" : "logo",
                 named ? static_cast<gconstpointer>(icon_name_.c_str())
                       : static_cast<gconstpointer>(pixels.get()),
                 "website", package_.website.c_str(), "website-label", package_.website.c_str(),
                 "copyright", package_.copyright.c_str(), "license", _(package_.license.c_str()),
                 "license-type", GTK_LICENSE_CUSTOM, "title", title.c_str(), nullptr);
    // Closed, the dialog is destroyed rather than hidden for the next time. GTK 4.8 answers a
    // screen reader that asks for a window by its index with the last window it holds when the
    // index is past the shown ones (as it is when a window goes between the reader's count and
    // its question); a hidden window there may have lost its accessible path by then, and
    // the answer takes the application down.
    gtk_window_set_hide_on_close(about_, FALSE);
    gtk_window_set_modal(about_, TRUE);
    gtk_window_set_destroy_with_parent(about_, TRUE);
    gtk_window_set_transient_for(about_, gtk_application_get_active_window(application_));
    g_object_weak_ref(G_OBJECT(about_), &AppCommands::on_about_gone, this);
    gtk_window_present(about_);
}

void AppCommands::on_about_gone(gpointer self, GObject*) {
    static_cast<AppCommands*>(self)->about_ = nullptr;
}

void AppCommands::on_quit(GSimpleAction*, GVariant*, gpointer self) {
    guarded("quitting", [&] {
        GtkApplication* application = static_cast<AppCommands*>(self)->application_;
        // Quit closes every window as its × does, so that each page is asked first
        // (beforeunload) and the person may stay; the application ends with its last window.
        std::vector<GObjectPtr<GtkWindow>> windows;
        for (GList* window = gtk_application_get_windows(application); window != nullptr;
             window = window->next) {
            windows.push_back(ref_object(GTK_WINDOW(window->data)));
        }
        if (windows.empty()) {
            g_application_quit(G_APPLICATION(application));
        }
        for (const GObjectPtr<GtkWindow>& window : windows) {
            gtk_window_close(window.get());
        }
    });
}

}  // namespace keluna::shell::gtk
