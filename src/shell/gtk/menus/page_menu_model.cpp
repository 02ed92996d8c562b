#include "shell/gtk/menus/page_menu_model.hpp"

#include <charconv>

#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/glib/soon.hpp"
#include "shell/gtk/images/images.hpp"
#include "shell/gtk/menus/app_menu.hpp"
#include "shell/gtk/menus/menu_text.hpp"

namespace keluna::shell::gtk {
namespace {

using bridge::MenuEntryView;
using bridge::ResourceId;
using bridge::menus::ItemKind;

std::string action_name(ResourceId item) {
    return "item-" + std::to_string(item);
}

// A submenu item that cannot be chosen shows as a dimmed item without its menu: GTK's menus
// have no way to dim an item that opens a menu.
bool opens_menu(const MenuEntryView& entry) {
    return entry.kind == ItemKind::submenu && entry.enabled;
}

bool has_action(const MenuEntryView& entry) {
    return entry.kind == ItemKind::normal || entry.kind == ItemKind::check ||
           (entry.kind == ItemKind::submenu && !entry.enabled);
}

bool same_entry_shape(const MenuEntryView& a, const MenuEntryView& b) {
    return a.item == b.item && a.kind == b.kind && a.text == b.text &&
           a.accelerator == b.accelerator && a.icon == b.icon && a.role == b.role &&
           opens_menu(a) == opens_menu(b) && same_shape(a.submenu, b.submenu);
}

}  // namespace

bool same_shape(const MenuEntries& a, const MenuEntries& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same_entry_shape(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

PageMenuActions::PageMenuActions(std::string prefix, bridge::MenuChoice chosen)
    : prefix_(std::move(prefix)),
      chosen_(std::move(chosen)),
      group_(adopt_object(g_simple_action_group_new())) {}

PageMenuActions::~PageMenuActions() = default;

void PageMenuActions::clear() {
    connections_.disconnect_all();
    gchar** names = g_action_group_list_actions(group());
    for (gchar** name = names; name != nullptr && *name != nullptr; ++name) {
        g_action_map_remove_action(G_ACTION_MAP(group_.get()), *name);
    }
    g_strfreev(names);
}

void PageMenuActions::add_actions(const MenuEntryView& entry) {
    if (has_action(entry)) {
        const std::string name = action_name(entry.item);
        GObjectPtr<GSimpleAction> action =
            adopt_object(entry.kind == ItemKind::check
                             ? g_simple_action_new_stateful(name.c_str(), nullptr,
                                                            g_variant_new_boolean(entry.checked))
                             : g_simple_action_new(name.c_str(), nullptr));
        g_simple_action_set_enabled(action.get(), entry.enabled);
        connections_.connect(action.get(), "activate", G_CALLBACK(&PageMenuActions::on_activate),
                             this);
        g_action_map_add_action(G_ACTION_MAP(group_.get()), G_ACTION(action.get()));
    }
    if (opens_menu(entry)) {
        for (const MenuEntryView& child : entry.submenu) {
            add_actions(child);
        }
    }
}

GObjectPtr<GMenuModel> PageMenuActions::model(const MenuEntries& items) {
    GObjectPtr<GMenu> menu = adopt_object(g_menu_new());
    GObjectPtr<GMenu> section;
    auto close_section = [&] {
        if (section) {
            g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
            section.reset();
        }
    };
    for (const MenuEntryView& entry : items) {
        if (entry.kind == ItemKind::separator) {
            close_section();
            continue;
        }
        add_actions(entry);
        const std::string label = label_text(entry.text);
        GObjectPtr<GMenuItem> item = adopt_object(g_menu_item_new(label.c_str(), nullptr));
        if (opens_menu(entry)) {
            GObjectPtr<GMenuModel> submenu = model(entry.submenu);
            g_menu_item_set_submenu(item.get(), submenu.get());
        } else if (entry.role) {
            g_menu_item_set_detailed_action(item.get(), standard_action(*entry.role));
        } else {
            const std::string detailed = prefix_ + "." + action_name(entry.item);
            g_menu_item_set_detailed_action(item.get(), detailed.c_str());
        }
        // The shell's bound keys show by themselves; the rest are shown here.
        if (entry.accelerator && !(entry.role && !page_hears_keys_first(*entry.role))) {
            const std::string shown = gtk_accelerators(*entry.accelerator).front();
            g_menu_item_set_attribute(item.get(), "accel", "s", shown.c_str());
        }
        if (entry.icon) {
            if (GObjectPtr<GdkPixbuf> icon = pixbuf_of(*entry.icon)) {
                g_menu_item_set_icon(item.get(), G_ICON(icon.get()));
            }
        }
        if (!section) {
            section = adopt_object(g_menu_new());
        }
        g_menu_append_item(section.get(), item.get());
    }
    close_section();
    return GObjectPtr<GMenuModel>(G_MENU_MODEL(menu.release()));
}

void PageMenuActions::update(const MenuEntries& items) {
    for (const MenuEntryView& entry : items) {
        if (has_action(entry)) {
            GAction* action = g_action_map_lookup_action(G_ACTION_MAP(group_.get()),
                                                         action_name(entry.item).c_str());
            if (action != nullptr) {
                g_simple_action_set_enabled(G_SIMPLE_ACTION(action), entry.enabled);
                if (entry.kind == ItemKind::check) {
                    g_simple_action_set_state(G_SIMPLE_ACTION(action),
                                              g_variant_new_boolean(entry.checked));
                }
            }
        }
        if (opens_menu(entry)) {
            update(entry.submenu);
        }
    }
}

std::vector<std::pair<std::string, std::string>> PageMenuActions::shortcuts(
    const MenuEntries& items) const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const MenuEntryView& entry : items) {
        if (opens_menu(entry)) {
            auto below = shortcuts(entry.submenu);
            out.insert(out.end(), below.begin(), below.end());
        } else if (entry.accelerator && !entry.role && has_action(entry)) {
            for (std::string& accelerator : gtk_accelerators(*entry.accelerator)) {
                out.emplace_back(std::move(accelerator), prefix_ + "." + action_name(entry.item));
            }
        }
    }
    return out;
}

void PageMenuActions::on_activate(GSimpleAction* action, GVariant*, gpointer self) {
    guarded("choosing a page's menu item", [&] {
        const std::string_view name = g_action_get_name(G_ACTION(action));
        const std::string_view number = name.substr(name.find('-') + 1);
        ResourceId item = 0;
        if (std::from_chars(number.data(), number.data() + number.size(), item).ec != std::errc{}) {
            return;
        }
        // The choice may change the page's menus, and so this model: it runs once GTK is done
        // with the menu, and holds what it needs itself.
        soon([chosen = static_cast<PageMenuActions*>(self)->chosen_, item] { chosen(item); });
    });
}

}  // namespace keluna::shell::gtk
