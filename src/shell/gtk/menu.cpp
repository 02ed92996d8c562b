// The application menu: the standard menus and items, their actions on the window and its web
// view, and the platform's usual accelerators.
#include <string>

#include "shell/gtk/internal.hpp"

namespace keluna::shell::gtk {
namespace {

struct Accelerator {
    const char* action;
    const char* keys[3];
};

constexpr Accelerator kAccelerators[] = {
    {"app.quit", {"<Primary>q", nullptr}},
    {"win.close", {"<Primary>w", nullptr}},
    {"win.undo", {"<Primary>z", nullptr}},
    {"win.redo", {"<Primary><Shift>z", "<Primary>y", nullptr}},
    {"win.cut", {"<Primary>x", nullptr}},
    {"win.copy", {"<Primary>c", nullptr}},
    {"win.paste", {"<Primary>v", nullptr}},
    {"win.select-all", {"<Primary>a", nullptr}},
    {"win.toggle-fullscreen", {"F11", nullptr}},
    {"win.minimize", {"<Primary>m", nullptr}},
};

GMenu* section(std::initializer_list<std::pair<std::string, const char*>> items) {
    GMenu* menu = g_menu_new();
    for (const auto& [label, action] : items) {
        g_menu_append(menu, label.c_str(), action);
    }
    return menu;
}

void append_submenu(GMenu* bar, const char* title, std::initializer_list<GMenu*> sections) {
    GMenu* submenu = g_menu_new();
    for (GMenu* part : sections) {
        g_menu_append_section(submenu, nullptr, G_MENU_MODEL(part));
        g_object_unref(part);
    }
    g_menu_append_submenu(bar, title, G_MENU_MODEL(submenu));
    g_object_unref(submenu);
}

struct AppActionContext {
    std::string name;
    std::string version;
    std::string description;
    std::string icon_name;
};

void on_about(GSimpleAction*, GVariant*, gpointer data) {
    auto* context = static_cast<AppActionContext*>(data);
    GtkApplication* application = GTK_APPLICATION(g_application_get_default());
    GtkWindow* parent = application ? gtk_application_get_active_window(application) : nullptr;
    gtk_show_about_dialog(parent, "program-name", context->name.c_str(), "version",
                          context->version.c_str(), "comments", context->description.c_str(),
                          "logo-icon-name", context->icon_name.c_str(), "title",
                          ("About " + context->name).c_str(), nullptr);
}

void on_quit(GSimpleAction*, GVariant*, gpointer) {
    if (GApplication* application = g_application_get_default()) {
        g_application_quit(application);
    }
}

WebKitWebView* view_of(gpointer data) {
    return WEBKIT_WEB_VIEW(data);
}

void run_editing_command(gpointer view, const char* command) {
    webkit_web_view_execute_editing_command(view_of(view), command);
}

GtkWindow* window_of_view(gpointer view) {
    return GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(view)));
}

}  // namespace

GObjectPtr<GMenuModel> build_menu_model(const Settings& settings) {
    const std::string& name = settings.product_name;
    GMenu* bar = g_menu_new();
    append_submenu(
        bar, name.c_str(),
        {section({{"About " + name, "app.about"}}), section({{"Quit " + name, "app.quit"}})});
    append_submenu(bar, "File", {section({{"Close Window", "win.close"}})});
    append_submenu(bar, "Edit",
                   {section({{"Undo", "win.undo"}, {"Redo", "win.redo"}}),
                    section({{"Cut", "win.cut"},
                             {"Copy", "win.copy"},
                             {"Paste", "win.paste"},
                             {"Select All", "win.select-all"}})});
    append_submenu(bar, "View", {section({{"Toggle Full Screen", "win.toggle-fullscreen"}})});
    append_submenu(bar, "Window",
                   {section({{"Minimize", "win.minimize"}, {"Zoom", "win.zoom"}}),
                    section({{"Close Window", "win.close"}})});
    append_submenu(bar, "Help", {});
    return GObjectPtr<GMenuModel>(G_MENU_MODEL(bar));
}

void install_app_actions(GtkApplication* application, const Settings& settings,
                         const PackageInfo& package) {
    // Lives as long as the application: the actions refer to it until the process ends.
    auto* context = new AppActionContext{package.name, package.version.to_string(),
                                         package.description, settings.identifier};
    g_object_set_data_full(G_OBJECT(application), "keluna-about", context,
                           [](gpointer data) { delete static_cast<AppActionContext*>(data); });
    const GActionEntry entries[] = {
        {"about", on_about, nullptr, nullptr, nullptr, {}},
        {"quit", on_quit, nullptr, nullptr, nullptr, {}},
    };
    g_action_map_add_action_entries(G_ACTION_MAP(application), entries, G_N_ELEMENTS(entries),
                                    context);
    for (const Accelerator& accelerator : kAccelerators) {
        gtk_application_set_accels_for_action(application, accelerator.action, accelerator.keys);
    }
}

void install_window_actions(GtkWindow* window, WebKitWebView* view) {
    const GActionEntry entries[] = {
        {"close",
         [](GSimpleAction*, GVariant*, gpointer v) { gtk_window_close(window_of_view(v)); },
         nullptr,
         nullptr,
         nullptr,
         {}},
        {"undo",
         [](GSimpleAction*, GVariant*, gpointer v) {
             run_editing_command(v, WEBKIT_EDITING_COMMAND_UNDO);
         },
         nullptr,
         nullptr,
         nullptr,
         {}},
        {"redo",
         [](GSimpleAction*, GVariant*, gpointer v) {
             run_editing_command(v, WEBKIT_EDITING_COMMAND_REDO);
         },
         nullptr,
         nullptr,
         nullptr,
         {}},
        {"cut",
         [](GSimpleAction*, GVariant*, gpointer v) {
             run_editing_command(v, WEBKIT_EDITING_COMMAND_CUT);
         },
         nullptr,
         nullptr,
         nullptr,
         {}},
        {"copy",
         [](GSimpleAction*, GVariant*, gpointer v) {
             run_editing_command(v, WEBKIT_EDITING_COMMAND_COPY);
         },
         nullptr,
         nullptr,
         nullptr,
         {}},
        {"paste",
         [](GSimpleAction*, GVariant*, gpointer v) {
             run_editing_command(v, WEBKIT_EDITING_COMMAND_PASTE);
         },
         nullptr,
         nullptr,
         nullptr,
         {}},
        {"select-all",
         [](GSimpleAction*, GVariant*, gpointer v) {
             run_editing_command(v, WEBKIT_EDITING_COMMAND_SELECT_ALL);
         },
         nullptr,
         nullptr,
         nullptr,
         {}},
        {"toggle-fullscreen",
         [](GSimpleAction*, GVariant*, gpointer v) {
             GtkWindow* w = window_of_view(v);
             if (gtk_window_is_fullscreen(w)) {
                 gtk_window_unfullscreen(w);
             } else {
                 gtk_window_fullscreen(w);
             }
         },
         nullptr,
         nullptr,
         nullptr,
         {}},
        {"minimize",
         [](GSimpleAction*, GVariant*, gpointer v) { gtk_window_minimize(window_of_view(v)); },
         nullptr,
         nullptr,
         nullptr,
         {}},
        {"zoom",
         [](GSimpleAction*, GVariant*, gpointer v) {
             GtkWindow* w = window_of_view(v);
             if (gtk_window_is_maximized(w)) {
                 gtk_window_unmaximize(w);
             } else {
                 gtk_window_maximize(w);
             }
         },
         nullptr,
         nullptr,
         nullptr,
         {}},
    };
    GSimpleActionGroup* group = g_simple_action_group_new();
    g_action_map_add_action_entries(G_ACTION_MAP(group), entries, G_N_ELEMENTS(entries), view);
    gtk_widget_insert_action_group(GTK_WIDGET(window), "win", G_ACTION_GROUP(group));
    g_object_unref(group);
}

}  // namespace keluna::shell::gtk
