/*
 * Turns the entries of a page's menus into GIO menu models and the actions behind them.
 * PageMenuActions keeps one action per item number, while PageMenuModel keeps the visible items,
 * with a nested model for each submenu that opens. The two meet only through the action's name,
 * which item_of() and shortcuts() write with the group's prefix and on_activate() reads back to a
 * number. Both remember what they last showed, so a repeated show() changes what differs and
 * leaves the rest standing.
 */
#include "shell/gtk/menus/page_menu_model.hpp"

#include <charconv>
#include <set>

#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/glib/soon.hpp"
#include "shell/gtk/menus/app_menu.hpp"
#include "shell/gtk/menus/menu_text.hpp"

namespace keluna::shell::gtk {
namespace {

using bridge::MenuEntryView;
using bridge::ResourceId;
using bridge::menus::ItemKind;

// on_activate() recovers the number from what follows the first "-", so the two must change
// together. Item 7 is "item-7" here, and with a prefix of "page" the menu names it "page.item-7".
std::string action_name(ResourceId item) {
    return "item-" + std::to_string(item);
}

// A disabled submenu counts as an ordinary item: it opens nothing, and its disabled action is what
// greys it. Separators and submenus that open have no action.
bool has_action(const MenuEntryView& entry) {
    return entry.kind == ItemKind::normal || entry.kind == ItemKind::check ||
           (entry.kind == ItemKind::submenu && !entry.enabled);
}

// The entries of the menus that have actions, depth first through the menus they open.
void with_actions(const MenuEntries& items, std::vector<const MenuEntryView*>& out) {
    for (const MenuEntryView& entry : items) {
        if (has_action(entry)) {
            // The pointer leads into the caller's entries, so the list is good only while those
            // menus stand unchanged.
            out.push_back(&entry);
        }
        if (opens_menu(entry)) {
            with_actions(entry.submenu, out);
        }
    }
}

// The entry as a slot keeps it: its own fields, its submenu's items being the submenu's.
MenuEntryView without_submenu(const MenuEntryView& entry) {
    MenuEntryView own = entry;
    own.submenu.clear();
    return own;
}

}  // namespace

bool opens_menu(const MenuEntryView& entry) {
    return entry.kind == ItemKind::submenu && entry.enabled;
}

// ---- Actions ----

PageMenuActions::PageMenuActions(std::string prefix, bridge::MenuChoice chosen)
    : prefix_(std::move(prefix)),
      chosen_(std::move(chosen)),
      group_(adopt_object(g_simple_action_group_new())) {}

PageMenuActions::~PageMenuActions() = default;

// Actions that have gone are removed first, then new ones are added and kept ones updated. With
// items 1 and 2 shown before and 2 and 3 now, 1 goes, 2 keeps its action object and 3 gets a new
// one.
void PageMenuActions::show(const std::vector<const MenuEntries*>& menus) {
    std::vector<const MenuEntryView*> entries;
    for (const MenuEntries* items : menus) {
        with_actions(*items, entries);
    }
    std::set<ResourceId> wanted;
    for (const MenuEntryView* entry : entries) {
        wanted.insert(entry->item);
    }
    for (auto it = actions_.begin(); it != actions_.end();) {
        if (wanted.contains(it->first)) {
            ++it;
            continue;
        }
        // The map holds a plain pointer and the group holds the reference, so the handler is
        // disconnected before the removal, which may free the action.
        connections_.disconnect(it->second);
        g_action_map_remove_action(G_ACTION_MAP(group_.get()), action_name(it->first).c_str());
        it = actions_.erase(it);
    }
    for (const MenuEntryView* entry : entries) {
        auto found = actions_.find(entry->item);
        if (found == actions_.end()) {
            const std::string name = action_name(entry->item);
            GObjectPtr<GSimpleAction> action =
                adopt_object(entry->kind == ItemKind::check
                                 ? g_simple_action_new_stateful(
                                       name.c_str(), nullptr, g_variant_new_boolean(entry->checked))
                                 : g_simple_action_new(name.c_str(), nullptr));
            connections_.connect(action.get(), "activate",
                                 G_CALLBACK(&PageMenuActions::on_activate), this);
            g_action_map_add_action(G_ACTION_MAP(group_.get()), G_ACTION(action.get()));
            found = actions_.emplace(entry->item, action.get()).first;
        }
        // New and kept actions both pass here. With a handler on "activate", GSimpleAction does
        // not flip a boolean state by itself, so a check mark changes only when the page's entries
        // say so.
        GSimpleAction* action = found->second;
        g_simple_action_set_enabled(action, entry->enabled);
        if (entry->kind == ItemKind::check) {
            g_simple_action_set_state(action, g_variant_new_boolean(entry->checked));
        }
    }
}

std::vector<std::pair<std::string, std::string>> PageMenuActions::shortcuts(
    const std::vector<const MenuEntries*>& menus) const {
    std::vector<const MenuEntryView*> entries;
    for (const MenuEntries* items : menus) {
        with_actions(*items, entries);
    }
    std::vector<std::pair<std::string, std::string>> out;
    for (const MenuEntryView* entry : entries) {
        // Items with a role run the shell's action, whose keys are not this group's to bind. The
        // submenu test drops disabled submenus, which has_action() lets through.
        if (entry->accelerator && !entry->role && entry->kind != ItemKind::submenu) {
            for (std::string& accelerator : gtk_accelerators(*entry->accelerator)) {
                out.emplace_back(std::move(accelerator), prefix_ + "." + action_name(entry->item));
            }
        }
    }
    return out;
}

void PageMenuActions::on_activate(GSimpleAction* action, GVariant*, gpointer self) {
    guarded("choosing a page's menu item", [&] {
        const std::string_view name = g_action_get_name(G_ACTION(action));
        // For "item-12" the dash is at 4, so the number starts at 5 and reads "12".
        const std::string_view number = name.substr(name.find('-') + 1);
        ResourceId item = 0;
        if (std::from_chars(number.data(), number.data() + number.size(), item).ec != std::errc{}) {
            return;
        }
        // The choice may change the page's menus, and so these models: it runs once GTK is done
        // with the menu, and holds what it needs itself.
        soon([chosen = static_cast<PageMenuActions*>(self)->chosen_, item] { chosen(item); });
    });
}

// ---- A menu ----

struct PageMenuModel::Slot {
    // One slot stands for each entry, separators included, so that slots_[i] always answers to
    // items[i].
    MenuEntryView shown;       // its submenu's items are the submenu's
    GMenu* section = nullptr;  // null for a separator
    // Counted within the section, not the whole menu, as g_menu_remove() and g_menu_insert_item()
    // need it.
    int position = 0;
    std::unique_ptr<PageMenuModel> submenu;  // for an entry that opens a menu
};

PageMenuModel::PageMenuModel(const PageMenuActions& actions, MenuIcons& icons)
    : actions_(actions), icons_(icons), menu_(adopt_object(g_menu_new())) {}

PageMenuModel::~PageMenuModel() = default;

// Text, keys and icon are left out because show() can renew them in place. A submenu that becomes
// enabled or disabled does count, since its item changes between a link to a menu and an action.
bool PageMenuModel::same_shape(const MenuEntries& items) const {
    if (items.size() != slots_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MenuEntryView& shown = slots_[i].shown;
        const MenuEntryView& entry = items[i];
        if (entry.item != shown.item || entry.kind != shown.kind || entry.role != shown.role ||
            opens_menu(entry) != opens_menu(shown)) {
            return false;
        }
    }
    return true;
}

GObjectPtr<GMenuItem> PageMenuModel::item_of(const MenuEntryView& entry,
                                             const PageMenuModel* submenu) {
    const std::string label = label_text(entry.text);
    GObjectPtr<GMenuItem> item = adopt_object(g_menu_item_new(label.c_str(), nullptr));
    if (submenu != nullptr) {
        g_menu_item_set_submenu(item.get(), submenu->model());
    } else if (entry.role) {
        g_menu_item_set_detailed_action(item.get(), standard_action(*entry.role));
    } else {
        const std::string detailed = actions_.prefix() + "." + action_name(entry.item);
        g_menu_item_set_detailed_action(item.get(), detailed.c_str());
    }
    // The shell's bound keys show by themselves; the rest are shown here.
    if (entry.accelerator && !(entry.role && !page_hears_keys_first(*entry.role))) {
        const std::string shown = gtk_accelerators(*entry.accelerator).front();
        g_menu_item_set_attribute(item.get(), "accel", "s", shown.c_str());
    }
    // One icon object for the image, whichever items show it.
    if (GIcon* icon = icons_.icon(entry.icon)) {
        g_menu_item_set_icon(item.get(), icon);
    }
    return item;
}

void PageMenuModel::fill(const MenuEntries& items) {
    g_menu_remove_all(menu_.get());
    slots_.clear();
    sections_.clear();
    GMenu* section = nullptr;
    int position = 0;
    for (const MenuEntryView& entry : items) {
        Slot slot{without_submenu(entry), nullptr, 0, nullptr};
        // A separator adds no item; it only ends the section. Entries A, B, separator, C give
        // sections of A, B and of C, at positions 0, 1 and 0. Leading or doubled separators leave
        // no empty section.
        if (entry.kind == ItemKind::separator) {
            section = nullptr;
            slots_.push_back(std::move(slot));
            continue;
        }
        if (section == nullptr) {
            section = sections_.emplace_back(adopt_object(g_menu_new())).get();
            position = 0;
        }
        if (opens_menu(entry)) {
            slot.submenu = std::make_unique<PageMenuModel>(actions_, icons_);
            slot.submenu->show(entry.submenu);
        }
        slot.section = section;
        slot.position = position++;
        g_menu_append_item(section, item_of(entry, slot.submenu.get()).get());
        slots_.push_back(std::move(slot));
    }
    for (const auto& made : sections_) {
        g_menu_append_section(menu_.get(), nullptr, G_MENU_MODEL(made.get()));
    }
}

void PageMenuModel::show(const MenuEntries& items) {
    if (!same_shape(items)) {
        fill(items);
        return;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        Slot& slot = slots_[i];
        const MenuEntryView& entry = items[i];
        if (slot.section == nullptr) {
            continue;
        }
        // The nested model keeps its GMenu even when it refills, so the item linking to it stays
        // valid.
        if (slot.submenu) {
            slot.submenu->show(entry.submenu);
        }
        if (entry.text != slot.shown.text || entry.accelerator != slot.shown.accelerator ||
            entry.icon != slot.shown.icon) {
            // The item alone is made anew, where it stands.
            g_menu_remove(slot.section, slot.position);
            g_menu_insert_item(slot.section, slot.position,
                               item_of(entry, slot.submenu.get()).get());
        }
        // A changed enabled or checked flag needs no new item: GTK reads both from the action,
        // which PageMenuActions::show() updates.
        slot.shown = without_submenu(entry);
    }
}

}  // namespace keluna::shell::gtk
