/*
 * Serves a tray icon's menu on D-Bus and turns a panel's clicks into the shell's actions.
 * PanelMenu keeps the current menu with an index from number to entry and builds the answers as
 * GVariants; DbusMenu registers the object, unpacks the calls and replies. A new menu arrives
 * through DbusMenu::show, which compares it with the old one before replacing it, to choose
 * between announcing a layout and announcing properties. The number 0 stands for the menu itself
 * and is handled apart from the index. Signals go out only between serve and withdraw, though the
 * menu can be replaced at other times too.
 */
#include "shell/gtk/tray/dbus_menu.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_set>

#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/glib/soon.hpp"
#include "shell/gtk/menus/menu_text.hpp"

namespace keluna::shell::gtk::tray {
namespace {

using bridge::MenuEntryView;
using bridge::menus::ItemKind;

// GDBus checks the arguments of incoming calls against these types before on_method_call runs, so
// a signature changed here needs the same change in the format strings there.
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

// 2147483647 still fits and is returned as it is; 2147483648 gives nothing. A plain cast would
// turn the larger number into another entry's or a negative one.
std::optional<std::int32_t> id_of(bridge::ResourceId item) {
    if (item > static_cast<bridge::ResourceId>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(item);
}

using Names = std::vector<std::string>;

// The properties this menu's entries have, as a panel names them.
enum Property : std::uint8_t {
    // One bit for each property, so that a request's whole set of names fits in the eight bits of
    // Wanted::mask.
    kType = 1 << 0,
    kLabel = 1 << 1,
    kEnabled = 1 << 2,
    kToggleType = 1 << 3,
    kToggleState = 1 << 4,
    kChildrenDisplay = 1 << 5,
    kIconData = 1 << 6,
};

struct PropertyName {
    std::string_view name;
    Property property;
};
// Used to read the names in a request. properties_of writes the same names into its answers, so a
// property needs the same spelling in both places.
constexpr std::array<PropertyName, 7> kProperties{{
    {"type", kType},
    {"label", kLabel},
    {"enabled", kEnabled},
    {"toggle-type", kToggleType},
    {"toggle-state", kToggleState},
    {"children-display", kChildrenDisplay},
    {"icon-data", kIconData},
}};

// Lives as long as the program, so that layout and group_properties can take a reference to a list
// even when there is no menu.
const std::vector<MenuEntryView>& no_items() {
    static const std::vector<MenuEntryView> none;
    return none;
}

// The entries a panel can name, depth first.
void all_entries(const std::vector<MenuEntryView>& items, std::vector<const MenuEntryView*>& out) {
    for (const MenuEntryView& entry : items) {
        // An entry without a usable number takes its whole submenu with it. PanelMenu::index and
        // PanelMenu::node leave out the same entries, so the count, the lookups and the layout
        // agree.
        if (id_of(entry.item)) {
            out.push_back(&entry);
            all_entries(entry.submenu, out);
        }
    }
}

// Whether the two menus have the same entries in the same places, whatever their texts,
// states and icons.
bool same_layout(const std::vector<MenuEntryView>& a, const std::vector<MenuEntryView>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Entries are compared place by place, so two that swap places count as a new layout. The
        // kind is part of it because it decides which properties an entry has: a normal item that
        // becomes a check item gains a toggle.
        if (a[i].item != b[i].item || a[i].kind != b[i].kind || a[i].role != b[i].role ||
            !same_layout(a[i].submenu, b[i].submenu)) {
            return false;
        }
    }
    return true;
}

// The entries of `after` whose properties differ from `before`'s, which has the same layout;
// with whether each lost its icon.
void changed_entries(const std::vector<MenuEntryView>& before,
                     const std::vector<MenuEntryView>& after,
                     std::vector<std::pair<std::int32_t, bool>>& out) {
    // Indexing `before` with the positions of `after` relies on same_layout having returned true
    // for the two lists; submenus then match in size as well.
    for (std::size_t i = 0; i < after.size(); ++i) {
        const MenuEntryView& old_entry = before[i];
        const MenuEntryView& entry = after[i];
        const auto id = id_of(entry.item);
        if (!id) {
            continue;
        }
        if (entry.text != old_entry.text || entry.enabled != old_entry.enabled ||
            entry.checked != old_entry.checked || entry.icon != old_entry.icon) {
            // Since the kinds are equal, only the icon can be there before and gone after.
            // Changing one icon for another gives false here; changing an icon for none gives
            // true.
            out.emplace_back(*id, old_entry.icon && !entry.icon);
        }
        changed_entries(old_entry.submenu, entry.submenu, out);
    }
}

Names strings_of(GVariant* array) {
    Names out;
    GVariantIter iter;
    g_variant_iter_init(&iter, array);
    const gchar* text = nullptr;
    // The format lends a pointer into the array instead of copying, so each text is copied into
    // the result, which may then outlive the array.
    while (g_variant_iter_next(&iter, "&s", &text)) {
        out.emplace_back(text);
    }
    return out;
}

}  // namespace

// ---- The menu as the panel reads it ----

// Which properties a request wants: every one when it names none. Read once, whatever the
// number of names the request carries.
struct PanelMenu::Wanted {
    explicit Wanted(const Names& names) {
        // The mask keeps its initial 0xFF, with every bit set, when no names are given.
        if (names.empty()) {
            return;
        }
        // Cleared before the names are read, so a request with only unknown names gets no
        // properties rather than all of them. Asking for "label" and "enabled" gives 2 | 4 = 6.
        mask = 0;
        for (const std::string& name : names) {
            for (const PropertyName& known : kProperties) {
                if (known.name == name) {
                    mask |= known.property;
                }
            }
        }
    }
    [[nodiscard]] bool operator()(Property property) const { return (mask & property) != 0; }

    std::uint8_t mask = 0xFF;
};

// Stores pointers into the menu's own lists, so they hold only while menu_ is neither replaced nor
// changed. If two entries share a number, emplace keeps the first one met, depth first.
void PanelMenu::index(const std::vector<MenuEntryView>& items) {
    for (const MenuEntryView& entry : items) {
        if (const auto id = id_of(entry.item)) {
            index_.emplace(*id, &entry);
            index(entry.submenu);
        }
    }
}

// Replacing the menu leaves the old index pointing at entries that are gone, so it is cleared and
// built again from the stored menu, not from the argument. Pointers that find gave out earlier end
// here too.
void PanelMenu::show(std::optional<bridge::MenuView> menu) {
    menu_ = std::move(menu);
    index_.clear();
    if (menu_) {
        index(menu_->items);
    }
}

const MenuEntryView* PanelMenu::find(std::int32_t id) const {
    // 0 is the menu itself, which has no entry, so callers must tell it from an unknown number on
    // their own: both give null.
    if (id == 0) {
        return nullptr;
    }
    const auto found = index_.find(id);
    return found == index_.end() ? nullptr : found->second;
}

// Builds a floating a{sv} for the caller to consume. What an entry offers depends on its kind, and
// a wanted property it does not have is left out rather than sent empty: a separator asked for its
// label gives an empty dictionary.
GVariant* PanelMenu::properties_of(const MenuEntryView* entry, const Wanted& wanted) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    // Takes a function rather than a value, so that nothing is converted or allocated for a
    // property the request did not name.
    auto add = [&](Property property, const char* name, auto make) {
        if (wanted(property)) {
            g_variant_builder_add(&builder, "{sv}", name, make());
        }
    };
    if (entry == nullptr) {
        add(kChildrenDisplay, "children-display", [] { return g_variant_new_string("submenu"); });
        return g_variant_builder_end(&builder);
    }
    if (entry->kind == ItemKind::separator) {
        add(kType, "type", [] { return g_variant_new_string("separator"); });
        return g_variant_builder_end(&builder);
    }
    add(kLabel, "label", [&] { return g_variant_new_string(label_text(entry->text).c_str()); });
    add(kEnabled, "enabled", [&] { return g_variant_new_boolean(entry->enabled); });
    if (entry->kind == ItemKind::check) {
        add(kToggleType, "toggle-type", [] { return g_variant_new_string("checkmark"); });
        add(kToggleState, "toggle-state",
            [&] { return g_variant_new_int32(entry->checked ? 1 : 0); });
    }
    if (entry->kind == ItemKind::submenu) {
        add(kChildrenDisplay, "children-display", [] { return g_variant_new_string("submenu"); });
    }
    if (wanted(kIconData)) {
        // The image's one small PNG, shared by every entry that shows it.
        if (GBytes* png = icons_.png(entry->icon)) {
            // The variant holds a reference to the PNG's bytes instead of a copy, so the same
            // image in many entries takes its memory once until the answer is serialized.
            g_variant_builder_add(&builder, "{sv}", "icon-data",
                                  g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, png, TRUE));
        }
    }
    return g_variant_builder_end(&builder);
}

GVariant* PanelMenu::properties(const MenuEntryView* entry, const Names& properties) {
    return properties_of(entry, Wanted(properties));
}

// Builds one entry and, recursively, its children. A negative depth is passed on unchanged and so
// never runs out; a positive one drops by one at each level. With depth 2 from the root, children
// get 1 and grandchildren 0, which are still listed but with empty child lists.
GVariant* PanelMenu::node(std::int32_t id, const MenuEntryView* entry,
                          const std::vector<MenuEntryView>& children, std::int32_t depth,
                          const Wanted& wanted) {
    GVariantBuilder built;
    g_variant_builder_init(&built, G_VARIANT_TYPE("av"));
    if (depth != 0) {
        for (const MenuEntryView& child : children) {
            if (const auto child_id = id_of(child.item)) {
                g_variant_builder_add(
                    &built, "v",
                    node(*child_id, &child, child.submenu, depth < 0 ? depth : depth - 1, wanted));
            }
        }
    }
    // Ends the `built` builder and takes over the floating properties, so neither needs freeing
    // here.
    return g_variant_new("(i@a{sv}av)", id, properties_of(entry, wanted), &built);
}

// The names are turned into a mask once for the whole tree. The root can be laid out even without
// a menu, as a node with no children, while an unknown parent gives null.
GVariant* PanelMenu::layout(std::int32_t parent, std::int32_t depth, const Names& properties) {
    const Wanted wanted(properties);
    if (parent == 0) {
        return node(0, nullptr, menu_ ? menu_->items : no_items(), depth, wanted);
    }
    const MenuEntryView* entry = find(parent);
    return entry == nullptr ? nullptr : node(parent, entry, entry->submenu, depth, wanted);
}

Result<GVariant*> PanelMenu::group_properties(std::span<const std::int32_t> ids,
                                              const Names& properties) {
    // The root (0) counts: panels name it with every item when they open the menu.
    if (ids.size() > index_.size() + 1) {
        // A menu of 3 entries accepts up to 4 numbers and refuses 5. Repeated numbers count as
        // well, because this comes before they are dropped.
        return Error{"the request names " + std::to_string(ids.size()) + " entries of a menu of " +
                     std::to_string(index_.size())};
    }
    // The root has no entry to point to, so it is remembered apart from the list. It is answered
    // only when 0 is named: an empty request gets the entries without it.
    bool root = false;
    std::vector<const MenuEntryView*> entries;
    if (ids.empty()) {
        all_entries(menu_ ? menu_->items : no_items(), entries);
    } else {
        std::unordered_set<std::int32_t> seen;
        for (const std::int32_t id : ids) {
            // Keeps the answer bounded by the menu rather than by the request: 5, 5, 9 is answered
            // for 5 and 9 only.
            if (!seen.insert(id).second) {
                continue;
            }
            if (id == 0) {
                root = true;
            } else if (const MenuEntryView* entry = find(id)) {
                entries.push_back(entry);
            }
        }
    }
    const Wanted wanted(properties);
    GVariantBuilder out;
    g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
    if (root) {
        g_variant_builder_add(&out, "(i@a{sv})", 0, properties_of(nullptr, wanted));
    }
    for (const MenuEntryView* entry : entries) {
        // The number can be read without a check because both all_entries and the index admit only
        // entries whose number fits.
        g_variant_builder_add(&out, "(i@a{sv})", *id_of(entry->item), properties_of(entry, wanted));
    }
    return g_variant_builder_end(&out);
}

GVariant* menu_layout(const std::optional<bridge::MenuView>& menu, std::int32_t parent,
                      std::int32_t depth, const Names& properties) {
    // The answer may outlive this temporary menu, since the variants hold their own texts and a
    // reference to the icon bytes.
    PanelMenu shown(menu);
    return shown.layout(parent, depth, properties);
}

// Searches the caller's menu itself instead of a PanelMenu copy, so the returned pointer holds as
// long as the caller's menu does. Of entries sharing a number it finds the first depth first, as
// the index does.
const MenuEntryView* find_entry(const std::optional<bridge::MenuView>& menu, std::int32_t id) {
    if (!menu || id <= 0) {
        return nullptr;
    }
    std::vector<const MenuEntryView*> entries;
    all_entries(menu->items, entries);
    for (const MenuEntryView* entry : entries) {
        if (id_of(entry->item) == id) {
            return entry;
        }
    }
    return nullptr;
}

// ---- On the bus ----

DbusMenu::DbusMenu(Actions actions) : actions_(std::move(actions)) {}

// The registration carries a plain pointer to this object as its user data, so it has to end
// before the object does.
DbusMenu::~DbusMenu() {
    withdraw();
    if (info_ != nullptr) {
        g_dbus_node_info_unref(info_);
    }
}

// The interface description is parsed on the first call and kept for later ones. A menu that is
// already served must be withdrawn before it is served again, since registration_ has room for one
// registration.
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
    // Holds its own reference, because withdraw needs this same connection to unregister the
    // object.
    connection_ = GObjectPtr<GDBusConnection>(G_DBUS_CONNECTION(g_object_ref(connection)));
    path_ = path;
    return true;
}

// A second call finds registration_ at 0 and does nothing. The menu and the revision stay, so
// serving again presents the same menu.
void DbusMenu::withdraw() {
    if (registration_ != 0) {
        g_dbus_connection_unregister_object(connection_.get(), registration_);
        registration_ = 0;
    }
    connection_.reset();
}

void DbusMenu::emit(const char* signal, GVariant* parameters) {
    // The registration is tested first because connection_ is empty while nothing is served. The
    // parameters arrive floating, so when nothing is sent they are sunk and released here;
    // otherwise the emitting call consumes them.
    if (registration_ == 0 || g_dbus_connection_is_closed(connection_.get())) {
        g_variant_unref(g_variant_ref_sink(parameters));
        return;
    }
    g_dbus_connection_emit_signal(connection_.get(), nullptr, path_.c_str(), kMenuInterface, signal,
                                  parameters, nullptr);
}

void DbusMenu::show(std::optional<bridge::MenuView> menu) {
    const auto& before = menu_.menu();
    // Having a menu and having none count as different layouts, while none followed by none is in
    // place with nothing changed. `before` refers to the menu held in menu_, so every comparison
    // has to come before menu_.show replaces it.
    const bool in_place = before.has_value() == menu.has_value() &&
                          (!menu || same_layout(before->items, menu->items));
    std::vector<std::pair<std::int32_t, bool>> changed;
    if (in_place && menu) {
        changed_entries(before->items, menu->items, changed);
    }
    menu_.show(std::move(menu));
    // Counts every call, also one that announces only properties or nothing. It is raised before
    // the signal so that LayoutUpdated carries the number that GetLayout then returns.
    ++revision_;
    if (!in_place) {
        // Parent 0 tells the panel that the whole menu is to be read again, wherever in it the
        // change was.
        emit("LayoutUpdated", g_variant_new("(ui)", revision_, 0));
        return;
    }
    if (changed.empty()) {
        return;
    }
    // Only what changed, of the entries that changed: the panel need not read the menu again.
    GVariantBuilder updated;
    g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
    GVariantBuilder removed;
    g_variant_builder_init(&removed, G_VARIANT_TYPE("a(ias)"));
    for (const auto& [id, lost_icon] : changed) {
        // No names means all of the entry's properties: the list of changes records which entries
        // differ, not which of their properties.
        g_variant_builder_add(&updated, "(i@a{sv})", id, menu_.properties(menu_.find(id), {}));
        // Updated properties that merely lack an icon would not tell the panel to drop the one it
        // has, so the loss is named separately.
        if (lost_icon) {
            const char* names[] = {"icon-data", nullptr};
            g_variant_builder_add(&removed, "(i^as)", id, names);
        }
    }
    emit("ItemsPropertiesUpdated", g_variant_new("(a(ia{sv})a(ias))", &updated, &removed));
}

// Events other than "clicked" are ignored. The entry is looked up in the menu as it is now, so a
// click on one that has since gone or been disabled does nothing.
void DbusMenu::event(std::int32_t id, std::string_view name) {
    const MenuEntryView* entry = menu_.find(id);
    if (name != "clicked" || entry == nullptr || !entry->enabled) {
        return;
    }
    // What the choice sets off (the page changes the menu) runs after the panel's call.
    if (entry->role) {
        // An entry with a role goes to the standard action and never to `chosen`, whatever its
        // kind. Both functions capture copies, because the entry, and this object, may be gone by
        // the time they run.
        soon([standard = actions_.standard, role = *entry->role] { standard(role); });
    } else if (entry->kind == ItemKind::normal || entry->kind == ItemKind::check) {
        soon([chosen = actions_.chosen, item = entry->item] { chosen(item); });
    }
}

void DbusMenu::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar* method, GVariant* parameters,
                              GDBusMethodInvocation* invocation, gpointer self) {
    // Every branch answers the invocation exactly once, because answering gives up the caller's
    // reference to it; the early returns after an error keep a second answer from following.
    guarded("answering the panel about a tray icon's menu", [&] {
        auto* menu = static_cast<DbusMenu*>(self);
        const std::string_view name = method;
        if (name == "GetLayout") {
            gint32 parent = 0;
            gint32 depth = -1;
            GVariant* names = nullptr;
            g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
            GVariant* layout = menu->menu_.layout(parent, depth, strings_of(names));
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
            gsize count = 0;
            // The numbers are read in place from the variant's data, so `ids` must be kept until
            // group_properties has returned.
            const auto* numbers = static_cast<const std::int32_t*>(
                g_variant_get_fixed_array(ids, &count, sizeof(std::int32_t)));
            auto properties = menu->menu_.group_properties(
                std::span<const std::int32_t>(numbers, count), strings_of(names));
            g_variant_unref(ids);
            g_variant_unref(names);
            if (!properties) {
                g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR,
                                                      G_DBUS_ERROR_INVALID_ARGS, "%s",
                                                      properties.error().message.c_str());
                return;
            }
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(@a(ia{sv}))", properties.value()));
        } else if (name == "GetProperty") {
            gint32 id = 0;
            const gchar* property = nullptr;
            g_variant_get(parameters, "(i&s)", &id, &property);
            // An unknown number gives null, for which properties answers with the menu's own. The
            // test of `id` below keeps those from passing as an entry's: asking an unknown 99 for
            // "children-display" is an error, while asking 0 gives "submenu".
            const MenuEntryView* entry = menu->menu_.find(id);
            GVariant* properties =
                g_variant_ref_sink(menu->menu_.properties(entry, Names{std::string(property)}));
            GVariant* value = g_variant_lookup_value(properties, property, nullptr);
            g_variant_unref(properties);
            if ((entry == nullptr && id != 0) || value == nullptr) {
                g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR,
                                                      G_DBUS_ERROR_INVALID_ARGS,
                                                      "entry %d has no property %s", id, property);
                return;
            }
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
            // The lookup returned a reference of its own, and the reply took another because the
            // value is not floating, so this one is released.
            g_variant_unref(value);
        } else if (name == "Event") {
            gint32 id = 0;
            const gchar* event = nullptr;
            g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
            // Answered before the event is handled, so the panel does not wait for what the click
            // sets off. Unknown entries are not reported here, unlike in EventGroup.
            g_dbus_method_invocation_return_value(invocation, nullptr);
            menu->event(id, event);
        } else if (name == "EventGroup") {
            GVariantIter* events = nullptr;
            g_variant_get(parameters, "(a(isvu))", &events);
            // The root counts, as in GetGroupProperties.
            if (g_variant_iter_n_children(events) > menu->menu_.size() + 1) {
                g_variant_iter_free(events);
                g_dbus_method_invocation_return_error(
                    invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                    "the request names more entries than the menu has");
                return;
            }
            GVariantBuilder errors;
            g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
            std::vector<std::pair<gint32, std::string>> happened;
            gint32 id = 0;
            const gchar* event = nullptr;
            while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
                // Unknown numbers are reported back and the rest still take effect. With a single
                // entry 5, events for 0 and 9 report 9 as an error; the 0 is accepted, but event
                // then does nothing with it.
                if (id != 0 && menu->menu_.find(id) == nullptr) {
                    g_variant_builder_add(&errors, "i", id);
                } else {
                    // The name only borrows from the request, so it is copied to be used after the
                    // iterator is freed.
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
            // The numbers asked about are not looked at: both lists are empty, even for numbers
            // the menu does not have. The element type is given because an empty array has no
            // element to take it from.
            g_dbus_method_invocation_return_value(
                invocation,
                g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                              g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
        } else {
            // GDBus itself refuses methods the interface description lacks, so this answers for
            // one that is described there but has no branch here.
            g_dbus_method_invocation_return_error(
                invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s", method);
        }
    });
}

// The answers are constants and do not depend on the menu, so the object pointer goes unused.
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
    // GDBus expects the error to be set whenever null is returned.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
}

}  // namespace keluna::shell::gtk::tray
