// A tray icon's menu as the desktop's panel reads it: the DBusMenu interface
// (com.canonical.dbusmenu) on the icon's own bus connection. The panel asks for the layout and
// draws the menu itself; a click comes back as the event "clicked" on an entry.
//
// An entry's number is the page's number of its item, and 0 the menu itself; an item whose
// number does not fit DBusMenu's 32 bits is left out of what the panel shows. Tray menus show
// no shortcuts: a key pressed in the window does nothing to the panel's menu.
//
// What a panel may ask is bounded by the menu: an answer holds each entry once, with its icon
// as a PNG of at most kMenuIconSide pixels each way (one per image, made once), and a request
// that names more entries than the menu has is refused. A change of entries' texts, states or
// icons is announced as those entries' new properties; the layout is announced anew only when
// entries come, go or move.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "shell/bridge/presenter.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/images/menu_icons.hpp"
#include "shell/result.hpp"

namespace keluna::shell::gtk::tray {

inline constexpr const char* kMenuInterface = "com.canonical.dbusmenu";

// The menu's entries as the panel reads them, with answers of bounded size.
class PanelMenu {
public:
    PanelMenu() = default;
    explicit PanelMenu(std::optional<bridge::MenuView> menu) { show(std::move(menu)); }
    PanelMenu(const PanelMenu&) = delete;
    PanelMenu& operator=(const PanelMenu&) = delete;

    void show(std::optional<bridge::MenuView> menu);
    [[nodiscard]] const std::optional<bridge::MenuView>& menu() const { return menu_; }

    // The entry of that number; null for the menu itself and for numbers it has not.
    [[nodiscard]] const bridge::MenuEntryView* find(std::int32_t id) const;
    // The entries a panel can name.
    [[nodiscard]] std::size_t size() const { return index_.size(); }

    // The layout, of type (ia{sv}av), of the entry `parent` and its entries `depth` levels down
    // (-1: all), each with the `properties` named (none named: all); null when there is no
    // entry `parent`.
    [[nodiscard]] GVariant* layout(std::int32_t parent, std::int32_t depth,
                                   const std::vector<std::string>& properties);
    // The properties, of type a(ia{sv}), of the entries `ids` names (none: all), each once;
    // numbers of no entry are left out. Refused when `ids` names more entries than the menu
    // has.
    [[nodiscard]] Result<GVariant*> group_properties(std::span<const std::int32_t> ids,
                                                     const std::vector<std::string>& properties);
    // One entry's properties, of type a{sv}; the menu's own for null.
    [[nodiscard]] GVariant* properties(const bridge::MenuEntryView* entry,
                                       const std::vector<std::string>& properties);

private:
    struct Wanted;
    GVariant* properties_of(const bridge::MenuEntryView* entry, const Wanted& wanted);
    GVariant* node(std::int32_t id, const bridge::MenuEntryView* entry,
                   const std::vector<bridge::MenuEntryView>& children, std::int32_t depth,
                   const Wanted& wanted);
    void index(const std::vector<bridge::MenuEntryView>& items);

    std::optional<bridge::MenuView> menu_;
    std::unordered_map<std::int32_t, const bridge::MenuEntryView*> index_;
    MenuIcons icons_;
};

// The same for a menu shown once, as tests read it.
[[nodiscard]] GVariant* menu_layout(const std::optional<bridge::MenuView>& menu,
                                    std::int32_t parent, std::int32_t depth,
                                    const std::vector<std::string>& properties);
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
    // Serves it no more: the connection has closed (or goes).
    void withdraw();
    // What the menu shows from now on, announced to the panel.
    void show(std::optional<bridge::MenuView> menu);

private:
    void event(std::int32_t id, std::string_view name);
    void emit(const char* signal, GVariant* parameters);
    static void on_method_call(GDBusConnection* connection, const gchar* sender, const gchar* path,
                               const gchar* interface, const gchar* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* on_get_property(GDBusConnection* connection, const gchar* sender,
                                     const gchar* path, const gchar* interface,
                                     const gchar* property, GError** error, gpointer self);

    Actions actions_;
    PanelMenu menu_;
    std::uint32_t revision_ = 1;
    GDBusNodeInfo* info_ = nullptr;
    GObjectPtr<GDBusConnection> connection_;
    std::string path_;
    guint registration_ = 0;
};

}  // namespace keluna::shell::gtk::tray
