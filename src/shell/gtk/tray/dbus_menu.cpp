#include "shell/gtk/tray/dbus_menu.hpp"

#include <algorithm>
#include <limits>

#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/glib/soon.hpp"
#include "shell/gtk/images/images.hpp"
#include "shell/gtk/menus/menu_text.hpp"

namespace keluna::shell::gtk::tray {
namespace {

using bridge::MenuEntryView;
using bridge::menus::ItemKind;

constexpr const char* kInterfaceXml = R"xml(
<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg name="revision" type="u"/>
      <arg name="parent" type="i"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg name="id" type="i"/>
      <arg name="timestamp" type="u"/>
    </signal>
  </interface>
</node>)xml";

std::optional<std::int32_t> id_of(bridge::ResourceId item) {
    if (item > static_cast<bridge::ResourceId>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(item);
}

using Names = std::vector<std::string>;

bool wanted(const Names& names, std::string_view name) {
    return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

// An entry's properties, of type a{sv}; the root's when `entry` is null.
GVariant* properties_of(const MenuEntryView* entry, const Names& names) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    auto add = [&](const char* name, GVariant* value) {
        if (wanted(names, name)) {
            g_variant_builder_add(&builder, "{sv}", name, value);
        } else {
            g_variant_unref(g_variant_ref_sink(value));
        }
    };
    if (entry == nullptr) {
        add("children-display", g_variant_new_string("submenu"));
        return g_variant_builder_end(&builder);
    }
    if (entry->kind == ItemKind::separator) {
        add("type", g_variant_new_string("separator"));
        return g_variant_builder_end(&builder);
    }
    add("label", g_variant_new_string(label_text(entry->text).c_str()));
    add("enabled", g_variant_new_boolean(entry->enabled));
    if (entry->kind == ItemKind::check) {
        add("toggle-type", g_variant_new_string("checkmark"));
        add("toggle-state", g_variant_new_int32(entry->checked ? 1 : 0));
    }
    if (entry->kind == ItemKind::submenu) {
        add("children-display", g_variant_new_string("submenu"));
    }
    if (entry->accelerator && wanted(names, "shortcut")) {
        GVariantBuilder press;
        g_variant_builder_init(&press, G_VARIANT_TYPE("as"));
        for (const std::string& part : panel_shortcut(*entry->accelerator)) {
            g_variant_builder_add(&press, "s", part.c_str());
        }
        GVariantBuilder presses;
        g_variant_builder_init(&presses, G_VARIANT_TYPE("aas"));
        g_variant_builder_add_value(&presses, g_variant_builder_end(&press));
        add("shortcut", g_variant_builder_end(&presses));
    }
    if (entry->icon && wanted(names, "icon-data")) {
        const std::vector<std::uint8_t> png = png_of(*entry->icon);
        if (!png.empty()) {
            add("icon-data", g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, png.data(), png.size(),
                                                       sizeof(std::uint8_t)));
        }
    }
    return g_variant_builder_end(&builder);
}

const std::vector<MenuEntryView>& no_items() {
    static const std::vector<MenuEntryView> none;
    return none;
}

GVariant* node(std::int32_t id, const MenuEntryView* entry,
               const std::vector<MenuEntryView>& children, std::int32_t depth, const Names& names) {
    GVariantBuilder built;
    g_variant_builder_init(&built, G_VARIANT_TYPE("av"));
    if (depth != 0) {
        for (const MenuEntryView& child : children) {
            if (const auto child_id = id_of(child.item)) {
                g_variant_builder_add(
                    &built, "v",
                    node(*child_id, &child, child.submenu, depth < 0 ? depth : depth - 1, names));
            }
        }
    }
    return g_variant_new("(i@a{sv}av)", id, properties_of(entry, names), &built);
}

const MenuEntryView* find_in(const std::vector<MenuEntryView>& items, std::int32_t id) {
    for (const MenuEntryView& entry : items) {
        if (id_of(entry.item) == id) {
            return &entry;
        }
        if (const MenuEntryView* found = find_in(entry.submenu, id)) {
            return found;
        }
    }
    return nullptr;
}

void all_entries(const std::vector<MenuEntryView>& items, std::vector<const MenuEntryView*>& out) {
    for (const MenuEntryView& entry : items) {
        if (id_of(entry.item)) {
            out.push_back(&entry);
            all_entries(entry.submenu, out);
        }
    }
}

Names strings_of(GVariant* array) {
    Names out;
    GVariantIter iter;
    g_variant_iter_init(&iter, array);
    const gchar* text = nullptr;
    while (g_variant_iter_next(&iter, "&s", &text)) {
        out.emplace_back(text);
    }
    return out;
}

}  // namespace

GVariant* menu_layout(const std::optional<bridge::MenuView>& menu, std::int32_t parent,
                      std::int32_t depth, const Names& properties) {
    const std::vector<MenuEntryView>& items = menu ? menu->items : no_items();
    if (parent == 0) {
        return node(0, nullptr, items, depth, properties);
    }
    const MenuEntryView* entry = find_entry(menu, parent);
    return entry == nullptr ? nullptr : node(parent, entry, entry->submenu, depth, properties);
}

const MenuEntryView* find_entry(const std::optional<bridge::MenuView>& menu, std::int32_t id) {
    return menu && id != 0 ? find_in(menu->items, id) : nullptr;
}

DbusMenu::DbusMenu(Actions actions) : actions_(std::move(actions)) {}

DbusMenu::~DbusMenu() {
    if (registration_ != 0) {
        g_dbus_connection_unregister_object(connection_.get(), registration_);
    }
    if (info_ != nullptr) {
        g_dbus_node_info_unref(info_);
    }
}

bool DbusMenu::serve(GDBusConnection* connection, const char* path) {
    static const GDBusInterfaceVTable vtable{
        &DbusMenu::on_method_call, &DbusMenu::on_get_property, nullptr, {}};
    if (info_ == nullptr) {
        info_ = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
    }
    if (info_ == nullptr) {
        return false;
    }
    registration_ = g_dbus_connection_register_object(connection, path, info_->interfaces[0],
                                                      &vtable, this, nullptr, nullptr);
    if (registration_ == 0) {
        return false;
    }
    connection_ = GObjectPtr<GDBusConnection>(G_DBUS_CONNECTION(g_object_ref(connection)));
    path_ = path;
    return true;
}

void DbusMenu::show(std::optional<bridge::MenuView> menu) {
    menu_ = std::move(menu);
    ++revision_;
    if (registration_ != 0) {
        g_dbus_connection_emit_signal(connection_.get(), nullptr, path_.c_str(), kMenuInterface,
                                      "LayoutUpdated", g_variant_new("(ui)", revision_, 0),
                                      nullptr);
    }
}

void DbusMenu::event(std::int32_t id, std::string_view name) {
    const MenuEntryView* entry = find_entry(menu_, id);
    if (name != "clicked" || entry == nullptr || !entry->enabled) {
        return;
    }
    // What the choice sets off (the page changes the menu) runs after the panel's call.
    if (entry->role) {
        soon([standard = actions_.standard, role = *entry->role] { standard(role); });
    } else if (entry->kind == ItemKind::normal || entry->kind == ItemKind::check) {
        soon([chosen = actions_.chosen, item = entry->item] { chosen(item); });
    }
}

void DbusMenu::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar* method, GVariant* parameters,
                              GDBusMethodInvocation* invocation, gpointer self) {
    guarded("answering the panel about a tray icon's menu", [&] {
        auto* menu = static_cast<DbusMenu*>(self);
        const std::string_view name = method;
        if (name == "GetLayout") {
            gint32 parent = 0;
            gint32 depth = -1;
            GVariant* names = nullptr;
            g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
            GVariant* layout = menu_layout(menu->menu_, parent, depth, strings_of(names));
            g_variant_unref(names);
            if (layout == nullptr) {
                g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR,
                                                      G_DBUS_ERROR_INVALID_ARGS,
                                                      "the menu has no entry %d", parent);
                return;
            }
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(u@(ia{sv}av))", menu->revision_, layout));
        } else if (name == "GetGroupProperties") {
            GVariant* ids = nullptr;
            GVariant* names = nullptr;
            g_variant_get(parameters, "(@ai@as)", &ids, &names);
            const Names wanted_names = strings_of(names);
            std::vector<const MenuEntryView*> entries;
            if (g_variant_n_children(ids) == 0) {
                all_entries(menu->menu_ ? menu->menu_->items : no_items(), entries);
            } else {
                GVariantIter iter;
                g_variant_iter_init(&iter, ids);
                gint32 id = 0;
                while (g_variant_iter_next(&iter, "i", &id)) {
                    if (const MenuEntryView* entry = find_entry(menu->menu_, id)) {
                        entries.push_back(entry);
                    }
                }
            }
            g_variant_unref(ids);
            g_variant_unref(names);
            GVariantBuilder out;
            g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
            for (const MenuEntryView* entry : entries) {
                g_variant_builder_add(&out, "(i@a{sv})", *id_of(entry->item),
                                      properties_of(entry, wanted_names));
            }
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &out));
        } else if (name == "GetProperty") {
            gint32 id = 0;
            const gchar* property = nullptr;
            g_variant_get(parameters, "(i&s)", &id, &property);
            const MenuEntryView* entry = find_entry(menu->menu_, id);
            GVariant* properties =
                g_variant_ref_sink(properties_of(entry, Names{std::string(property)}));
            GVariant* value = g_variant_lookup_value(properties, property, nullptr);
            g_variant_unref(properties);
            if ((entry == nullptr && id != 0) || value == nullptr) {
                g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR,
                                                      G_DBUS_ERROR_INVALID_ARGS,
                                                      "entry %d has no property %s", id, property);
                return;
            }
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
            g_variant_unref(value);
        } else if (name == "Event") {
            gint32 id = 0;
            const gchar* event = nullptr;
            g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
            g_dbus_method_invocation_return_value(invocation, nullptr);
            menu->event(id, event);
        } else if (name == "EventGroup") {
            GVariantIter* events = nullptr;
            g_variant_get(parameters, "(a(isvu))", &events);
            GVariantBuilder errors;
            g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
            std::vector<std::pair<gint32, std::string>> happened;
            gint32 id = 0;
            const gchar* event = nullptr;
            while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
                if (find_entry(menu->menu_, id) == nullptr) {
                    g_variant_builder_add(&errors, "i", id);
                } else {
                    happened.emplace_back(id, event);
                }
            }
            g_variant_iter_free(events);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
            for (const auto& [entry, what] : happened) {
                menu->event(entry, what);
            }
        } else if (name == "AboutToShow") {
            // The menu is always up to date: nothing to prepare.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
        } else if (name == "AboutToShowGroup") {
            g_dbus_method_invocation_return_value(
                invocation,
                g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                              g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
        } else {
            g_dbus_method_invocation_return_error(
                invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s", method);
        }
    });
}

GVariant* DbusMenu::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* property, GError** error, gpointer) {
    const std::string_view name = property;
    if (name == "Version") {
        return g_variant_new_uint32(3);
    }
    if (name == "TextDirection") {
        return g_variant_new_string("ltr");
    }
    if (name == "Status") {
        return g_variant_new_string("normal");
    }
    if (name == "IconThemePath") {
        return g_variant_new_strv(nullptr, 0);
    }
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
}

}  // namespace keluna::shell::gtk::tray
