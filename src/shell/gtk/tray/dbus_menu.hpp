// A tray icon's menu as the desktop's panel reads it: the DBusMenu interface
// (com.canonical.dbusmenu) on the icon's own bus connection. The panel asks for the layout and
// draws the menu itself; a click comes back as the event "clicked" on an entry.
//
// An entry's number is the page's number of its item, and 0 the menu itself; an item whose
// number does not fit DBusMenu's 32 bits is left out of what the panel shows.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/bridge/presenter.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"

namespace keluna::shell::gtk::tray {

inline constexpr const char* kMenuInterface = "com.canonical.dbusmenu";

// The layout, of type (ia{sv}av), of the entry `parent` and its entries `depth` levels down
// (-1: all), each with the `properties` named (none named: all); null when there is no entry
// `parent`.
[[nodiscard]] GVariant* menu_layout(const std::optional<bridge::MenuView>& menu,
                                    std::int32_t parent, std::int32_t depth,
                                    const std::vector<std::string>& properties);

// The entry of that number; null for the menu itself and for numbers it has not.
[[nodiscard]] const bridge::MenuEntryView* find_entry(const std::optional<bridge::MenuView>& menu,
                                                      std::int32_t id);

class DbusMenu {
public:
    struct Actions {
        bridge::MenuChoice chosen;                                  // a normal or check item
        std::function<void(bridge::menus::StandardRole)> standard;  // one of the shell's
    };

    explicit DbusMenu(Actions actions);
    ~DbusMenu();
    DbusMenu(const DbusMenu&) = delete;
    DbusMenu& operator=(const DbusMenu&) = delete;

    // Serves the menu at `path` on `connection`; false when it could not be registered there.
    bool serve(GDBusConnection* connection, const char* path);
    // What the menu shows from now on: a new revision, announced to the panel.
    void show(std::optional<bridge::MenuView> menu);

private:
    void event(std::int32_t id, std::string_view name);
    static void on_method_call(GDBusConnection* connection, const gchar* sender, const gchar* path,
                               const gchar* interface, const gchar* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* on_get_property(GDBusConnection* connection, const gchar* sender,
                                     const gchar* path, const gchar* interface,
                                     const gchar* property, GError** error, gpointer self);

    Actions actions_;
    std::optional<bridge::MenuView> menu_;
    std::uint32_t revision_ = 1;
    GDBusNodeInfo* info_ = nullptr;
    GObjectPtr<GDBusConnection> connection_;
    std::string path_;
    guint registration_ = 0;
};

}  // namespace keluna::shell::gtk::tray
