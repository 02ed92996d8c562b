// The application menu: the standard menus and items, the application's own actions, and the
// platform's usual accelerators. The menus and the keys are tables; the window's actions are
// its features' (window_commands.cpp and the others, each in its file).
#include <array>
#include <string>
#include <string_view>

#include "shell/gtk/guard.hpp"
#include "shell/gtk/menu.hpp"

namespace keluna::shell::gtk {
namespace {

// How an item's keys are bound. The page hears its keys first, as a browser tab would: the
// editing keys typed in the page go to the page's handlers and the engine's own editing, so
// they are shown in the menu but never bound as accelerators (GTK runs those before the web
// view sees the key). The other keys are the shell's.
enum class Keys { shell, page_first };

// One row per item, in menu order: a new menu starts where the title changes, a new section
// where the section number does. A row without a label is an empty menu. The standard items
// keep their texts and order; the shell's own ("Site Permissions…", "Show Downloads") go where
// a desktop user looks for them.
struct Item {
    const char* menu;  // kApplicationMenu: titled with the product name
    int section;
    const char* label;  // "{}" stands for the product name
    const char* action;
    std::array<const char*, 4> keys;
    Keys binding = Keys::shell;
};

constexpr const char* kApplicationMenu = "";

constexpr Item kMenuItems[] = {
    {kApplicationMenu, 0, "About {}", "app.about", {}},
    {kApplicationMenu, 1, "Site Permissions…", "app.site-permissions", {}},
    {kApplicationMenu, 2, "Quit {}", "app.quit", {"<Primary>q"}},
    {"File", 0, "Close Window", "win.close", {"<Primary>w"}},
    {"File", 1, "Print…", "win.print", {"<Primary>p"}},
    {"Edit", 0, "Undo", "win.undo", {"<Primary>z"}, Keys::page_first},
    {"Edit", 0, "Redo", "win.redo", {"<Primary><Shift>z"}, Keys::page_first},
    {"Edit", 1, "Cut", "win.cut", {"<Primary>x"}, Keys::page_first},
    {"Edit", 1, "Copy", "win.copy", {"<Primary>c"}, Keys::page_first},
    {"Edit", 1, "Paste", "win.paste", {"<Primary>v"}, Keys::page_first},
    {"Edit", 1, "Select All", "win.select-all", {"<Primary>a"}, Keys::page_first},
    {"Edit", 2, "Find…", "win.find", {"<Primary>f"}},
    {"View", 0, "Toggle Full Screen", "win.toggle-fullscreen", {"F11"}},
    {"View", 1, "Reload", "win.reload", {"<Primary>r", "F5"}},
    {"View", 2, "Zoom In", "win.zoom-in", {"<Primary>plus", "<Primary>equal", "<Primary>KP_Add"}},
    {"View", 2, "Zoom Out", "win.zoom-out", {"<Primary>minus", "<Primary>KP_Subtract"}},
    {"View", 2, "Actual Size", "win.zoom-reset", {"<Primary>0", "<Primary>KP_0"}},
    {"View", 3, "Show Downloads", "win.show-downloads", {"<Primary><Shift>y"}},
    {"Window", 0, "Minimize", "win.minimize", {"<Primary>m"}},
    {"Window", 0, "Zoom", "win.zoom", {}},
    {"Window", 1, "Close Window", "win.close", {"<Primary>w"}},
    {"Help", 0, nullptr, nullptr, {}},
};

// Keys without a menu item.
constexpr Item kUnlistedKeys[] = {
    {nullptr, 0, nullptr, "win.back", {"<Alt>Left", "Back"}},
    {nullptr, 0, nullptr, "win.forward", {"<Alt>Right", "Forward"}},
};

std::string with_name(std::string_view text, std::string_view name) {
    std::string out(text);
    if (auto at = out.find("{}"); at != std::string::npos) {
        out.replace(at, 2, name);
    }
    return out;
}

GMenuItem* menu_item(const Item& item, const std::string& name) {
    GMenuItem* entry = g_menu_item_new(with_name(item.label, name).c_str(), item.action);
    if (item.binding == Keys::page_first && item.keys[0] != nullptr) {
        // Shown beside the item only: the key itself reaches the page.
        g_menu_item_set_attribute(entry, "accel", "s", item.keys[0]);
    }
    return entry;
}

}  // namespace

GObjectPtr<GMenuModel> build_menu_model(const Settings& settings) {
    const std::string& name = settings.product_name;
    GObjectPtr<GMenu> bar = adopt_object(g_menu_new());
    GObjectPtr<GMenu> menu;
    GObjectPtr<GMenu> section;
    const Item* previous = nullptr;
    auto close_section = [&] {
        if (section) {
            g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
            section.reset();
        }
    };
    auto close_menu = [&] {
        close_section();
        if (menu) {
            const char* title =
                std::string_view(previous->menu).empty() ? name.c_str() : previous->menu;
            g_menu_append_submenu(bar.get(), title, G_MENU_MODEL(menu.get()));
            menu.reset();
        }
    };
    for (const Item& item : kMenuItems) {
        if (previous == nullptr || std::string_view(previous->menu) != item.menu) {
            close_menu();
            menu = adopt_object(g_menu_new());
        } else if (previous->section != item.section) {
            close_section();
        }
        previous = &item;
        if (item.label == nullptr) {
            continue;
        }
        if (!section) {
            section = adopt_object(g_menu_new());
        }
        GObjectPtr<GMenuItem> entry = adopt_object(menu_item(item, name));
        g_menu_append_item(section.get(), entry.get());
    }
    close_menu();
    return GObjectPtr<GMenuModel>(G_MENU_MODEL(bar.release()));
}

AppCommands::AppCommands(GtkApplication* application, const Settings& settings,
                         const PackageInfo& package)
    : application_(application),
      package_(package),
      icon_name_(settings.identifier),
      actions_(G_ACTION_MAP(application),
               std::to_array<GActionEntry>({
                   {"about", &AppCommands::on_about, nullptr, nullptr, nullptr, {}},
                   {"quit", &AppCommands::on_quit, nullptr, nullptr, nullptr, {}},
               }),
               this) {
    auto bind = [application](const Item& item) {
        if (item.binding == Keys::shell && item.keys[0] != nullptr) {
            gtk_application_set_accels_for_action(application, item.action, item.keys.data());
        }
    };
    for (const Item& item : kMenuItems) {
        bind(item);
    }
    for (const Item& item : kUnlistedKeys) {
        bind(item);
    }
}

void AppCommands::on_about(GSimpleAction*, GVariant*, gpointer self) {
    guarded("showing the about dialog", [&] {
        const auto* commands = static_cast<const AppCommands*>(self);
        const PackageInfo& package = commands->package_;
        GtkWindow* parent = gtk_application_get_active_window(commands->application_);
        const std::string version = package.version.to_string();
        const std::string title = "About " + package.name;
        // The logo is the application's icon, found in the icon theme by the application id.
        // The website link reads as the portal's address. A custom licence text makes the
        // dialog offer it on a page of its own.
        gtk_show_about_dialog(parent, "title", title.c_str(), "program-name", package.name.c_str(),
                              "version", version.c_str(), "comments", package.description.c_str(),
                              "logo-icon-name", commands->icon_name_.c_str(), "website",
                              package.website.c_str(), "website-label", package.website.c_str(),
                              "copyright", package.copyright.c_str(), "license",
                              package.license.c_str(), "license-type", GTK_LICENSE_CUSTOM, nullptr);
    });
}

void AppCommands::on_quit(GSimpleAction*, GVariant*, gpointer self) {
    guarded("quitting", [&] {
        g_application_quit(G_APPLICATION(static_cast<AppCommands*>(self)->application_));
    });
}

}  // namespace keluna::shell::gtk
