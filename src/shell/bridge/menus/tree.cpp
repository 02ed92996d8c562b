/*
 * Keeps one page's menus and items in two maps, tied together by ids instead of pointers. Every
 * tie is written on both sides: a menu's item list against the item's parent, an item's submenu
 * against the menu's owner. Creating runs in two passes, first measuring the description and
 * checking the bounds, then making the entries, so a refusal leaves the maps and the numbering as
 * they were. Inserting checks for loops and depth, which lets the walks up and down the tree end.
 * Releasing goes down through whatever is owned.
 */
#include "shell/bridge/menus/tree.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "shell/text/bidi.hpp"

namespace keluna::shell::bridge::menus {
namespace {

std::string number(ResourceId id) {
    return std::to_string(id);
}

Error too_deep() {
    return Error{"menus nest at most " + std::to_string(kMaxMenuDepth) + " levels deep"};
}

}  // namespace

// ---- The shape of menus ----

// How many levels of menus stand above `menu`; a submenu of an item that stands in no menu has
// one, as if the item stood in one.
std::size_t Tree::levels_above(ResourceId menu) const {
    std::size_t levels = 0;
    for (ResourceId current = menu;;) {
        // at() relies on both sides of a tie being kept: an owner or parent id that named a
        // released entry would throw here.
        const Menu& m = menus_.at(current);
        if (!m.owner) {
            return levels;
        }
        ++levels;
        const Item& owner = items_.at(*m.owner);
        if (!owner.parent) {
            return levels;
        }
        current = *owner.parent;
    }
}

// Levels of menus from `menu` down, itself counted.
std::size_t Tree::height(ResourceId menu) const {
    // A menu without submenus has height 1; one whose item opens a plain submenu has height 2.
    std::size_t below = 0;
    for (ResourceId id : menus_.at(menu).items) {
        if (const Item& item = items_.at(id); item.submenu) {
            below = std::max(below, height(*item.submenu));
        }
    }
    return 1 + below;
}

// Whether `menu` is `outer` or stands somewhere below it.
bool Tree::within(ResourceId menu, ResourceId outer) const {
    for (ResourceId current = menu;;) {
        if (current == outer) {
            return true;
        }
        const Menu& m = menus_.at(current);
        if (!m.owner) {
            return false;
        }
        const Item& owner = items_.at(*m.owner);
        if (!owner.parent) {
            return false;
        }
        current = *owner.parent;
    }
}

// ---- Making menus from a description ----

// Counts what the description makes and checks the menus it takes; its height in levels.
Result<std::size_t> Tree::measure(const MenuDescription& description, DescriptionCount& count,
                                  std::set<ResourceId>& taken) const {
    // Only menus still to be made are counted. A taken menu and its items are in the maps already,
    // so they add height but no count.
    ++count.menus;
    std::size_t below = 0;
    for (const ItemDescription& item : description.items) {
        KELUNA_TRY(const std::size_t item_height, measure(item, count, taken));
        below = std::max(below, item_height);
    }
    return 1 + below;
}

// The levels of menus below the item.
Result<std::size_t> Tree::measure(const ItemDescription& description, DescriptionCount& count,
                                  std::set<ResourceId>& taken) const {
    ++count.items;
    if (description.new_submenu) {
        return measure(*description.new_submenu, count, taken);
    }
    if (!description.taken_submenu) {
        return std::size_t{0};
    }
    const ResourceId id = *description.taken_submenu;
    const auto found = menus_.find(id);
    if (found == menus_.end()) {
        return Error{"this page holds no menu " + number(id)};
    }
    // The owner check finds menus owned before this call; the set finds one named twice within the
    // same description, which has no owner yet because nothing is made while measuring.
    if (found->second.owner) {
        return Error{"menu " + number(id) + " is already the submenu of item " +
                     number(*found->second.owner)};
    }
    if (!taken.insert(id).second) {
        return Error{"menu " + number(id) + " cannot be the submenu of two items"};
    }
    return height(id);
}

Status Tree::check_room(const DescriptionCount& count, std::size_t levels) const {
    // The count holds just the new entries, so it is added to what the page has. With 250 menus
    // held, a description may make 6 more, not 7.
    if (menus_.size() + count.menus > kMaxMenusPerPage) {
        return Error{"a page holds at most " + std::to_string(kMaxMenusPerPage) + " menus"};
    }
    if (items_.size() + count.items > kMaxItemsPerPage) {
        return Error{"a page holds at most " + std::to_string(kMaxItemsPerPage) + " menu items"};
    }
    // The levels are the whole depth from the top, those above the new part included.
    if (levels > kMaxMenuDepth) {
        return too_deep();
    }
    return {};
}

// Makes what the description says, `levels_above` below the top, or nothing.
template <class Description>
Result<ResourceId> Tree::create(const Description& description, std::size_t levels_above,
                                ResourceId& next_id) {
    DescriptionCount count;
    std::set<ResourceId> taken;
    // Measuring and checking must both come before make(), which has no way to fail with an error
    // or undo its work. An item made alone with a submenu of height 7 comes to 1 + 7 = 8 levels
    // and passes; height 8 is refused.
    KELUNA_TRY(const std::size_t levels, measure(description, count, taken));
    KELUNA_RETURN_IF_ERROR(check_room(count, levels_above + levels));
    return make(description, next_id);
}

ResourceId Tree::make(const MenuDescription& description, ResourceId& next_id) {
    // The number is taken before the children's, so ids follow the description from the outside
    // in: from 5, a menu with two plain items becomes 5, its items 6 and 7, and next_id ends at 8.
    const ResourceId id = next_id++;
    menus_.emplace(id, Menu{});
    for (const ItemDescription& item_description : description.items) {
        const ResourceId item = make(item_description, next_id);
        items_.at(item).parent = id;
        menus_.at(id).items.push_back(item);
    }
    return id;
}

ResourceId Tree::make(const ItemDescription& description, ResourceId& next_id) {
    const ResourceId id = next_id++;
    items_.emplace(id, description.item);
    std::optional<ResourceId> submenu = description.taken_submenu;
    if (description.new_submenu) {
        submenu = make(*description.new_submenu, next_id);
    }
    // New or taken, the submenu gets its owner here; from then on measure() refuses it to other
    // items.
    if (submenu) {
        items_.at(id).submenu = submenu;
        menus_.at(*submenu).owner = id;
    }
    return id;
}

Result<ResourceId> Tree::create_menu(const MenuDescription& description, ResourceId& next_id) {
    return create(description, 0, next_id);
}

Result<ResourceId> Tree::create_item(const ItemDescription& description, ResourceId& next_id) {
    // The item counts as standing in a menu.
    return create(description, 1, next_id);
}

// ---- Reading and changing ----

const Menu* Tree::menu(ResourceId id) const {
    // The pointer stays good while other entries come and go, as map nodes do not move, but not
    // after this menu is released.
    const auto found = menus_.find(id);
    return found == menus_.end() ? nullptr : &found->second;
}

const Item* Tree::item(ResourceId id) const {
    const auto found = items_.find(id);
    return found == items_.end() ? nullptr : &found->second;
}

Item* Tree::item(ResourceId id) {
    const auto found = items_.find(id);
    return found == items_.end() ? nullptr : &found->second;
}

Status Tree::insert(ResourceId menu_id, ResourceId item_id, std::size_t index) {
    const auto menu = menus_.find(menu_id);
    if (menu == menus_.end()) {
        return Error{"this page holds no menu " + number(menu_id)};
    }
    const auto item = items_.find(item_id);
    if (item == items_.end()) {
        return Error{"this page holds no menu item " + number(item_id)};
    }
    // An item has one parent, so it can stand in one menu at a time.
    if (item->second.parent) {
        return Error{"item " + number(item_id) + " stands in menu " + number(*item->second.parent) +
                     " already; remove it from there first"};
    }
    std::vector<ResourceId>& list = menu->second.items;
    if (list.size() >= kMaxItemsPerMenu) {
        return Error{"a menu has at most " + std::to_string(kMaxItemsPerMenu) + " items"};
    }
    // An index equal to the size is allowed and appends; in an empty menu 0 is the only position.
    if (index > list.size()) {
        return Error{"menu " + number(menu_id) + " has " + std::to_string(list.size()) +
                     " items: an item goes at a position from 0 to " + std::to_string(list.size())};
    }
    // The loop check comes first: putting a menu below itself would leave levels_above(), within()
    // and height() going round without end.
    if (const auto& submenu = item->second.submenu) {
        if (within(menu_id, *submenu)) {
            return Error{"menu " + number(menu_id) + " is inside the submenu of item " +
                         number(item_id) + ": a menu cannot stand in itself"};
        }
        // The 1 is the receiving menu itself. With two levels above it, a submenu of height 5
        // gives 2 + 1 + 5 = 8 and fits; height 6 does not.
        if (levels_above(menu_id) + 1 + height(*submenu) > kMaxMenuDepth) {
            return too_deep();
        }
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), item_id);
    item->second.parent = menu_id;
    return {};
}

Status Tree::remove(ResourceId menu_id, ResourceId item_id) {
    const auto menu = menus_.find(menu_id);
    if (menu == menus_.end()) {
        return Error{"this page holds no menu " + number(menu_id)};
    }
    const auto item = items_.find(item_id);
    // An item standing nowhere has an empty parent, which equals no id, so it is refused here too.
    if (item == items_.end() || item->second.parent != menu_id) {
        return Error{"menu " + number(menu_id) + " holds no item " + number(item_id)};
    }
    // Both sides of the tie are cut, while the item keeps its submenu and can be inserted again.
    std::erase(menu->second.items, item_id);
    item->second.parent.reset();
    return {};
}

// ---- Releasing ----

bool Tree::release(ResourceId id) {
    // Menus and items draw on one numbering, so an id is found in at most one of the maps.
    if (items_.contains(id)) {
        release_item(id);
        return true;
    }
    if (menus_.contains(id)) {
        release_menu(id);
        return true;
    }
    return false;
}

void Tree::release_item(ResourceId id) {
    // Extracting takes the item out of the map but keeps it alive in the node until the function
    // returns, so its fields can still be read. release_menu() then no longer finds it as the
    // owner.
    auto node = items_.extract(id);
    const Item& item = node.mapped();
    if (item.parent) {
        std::erase(menus_.at(*item.parent).items, id);
    }
    if (item.submenu) {
        release_menu(*item.submenu);
    }
}

void Tree::release_menu(ResourceId id) {
    auto node = menus_.extract(id);
    const Menu& menu = node.mapped();
    if (menu.owner) {
        // The owner is found only when the menu is released by itself; that item stays, without a
        // submenu. When the release came from the item, it has left the map already.
        if (auto owner = items_.find(*menu.owner); owner != items_.end()) {
            owner->second.submenu.reset();
        }
    }
    for (ResourceId item : menu.items) {
        // Without the reset, release_item() would look up the extracted menu with at() and throw.
        items_.at(item).parent.reset();  // its menu is gone already
        release_item(item);
    }
}

void Tree::clear() {
    // Both maps are emptied together, so no id in one is left pointing into the other.
    items_.clear();
    menus_.clear();
}

// ---- Views ----

MenuEntryView Tree::entry_view(ResourceId id) const {
    // Calls view() for a submenu, which calls back here for its items; the depth bound limits the
    // recursion. The stored text stays as the page gave it, since the isolation goes into the view
    // alone.
    const Item& item = items_.at(id);
    // The page's text beside the shell's and the desktop's: its direction stays its own.
    MenuEntryView entry{id,           item.kind,    text::isolated(item.text),
                        item.enabled, item.checked, item.accelerator,
                        item.icon,    item.role,    {}};
    if (item.submenu) {
        entry.submenu = view(*item.submenu).items;
    }
    return entry;
}

MenuView Tree::view(ResourceId id) const {
    MenuView menu{id, {}};
    for (ResourceId item : menus_.at(id).items) {
        menu.items.push_back(entry_view(item));
    }
    return menu;
}

// Adds to the set without emptying it, so icons from several trees can be gathered. The pointers
// own nothing: each is good while an item or another holder keeps the image.
void Tree::add_icons(std::set<const Image*>& icons) const {
    for (const auto& [id, item] : items_) {
        if (item.icon) {
            icons.insert(item.icon.get());
        }
    }
}

}  // namespace keluna::shell::bridge::menus
