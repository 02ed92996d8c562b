// The menus and items that one page holds, and the shape they make: which items stand in which
// menu, and which menu is which item's submenu, within the bounds of types.hpp. Numbers come
// from the page's one numbering (resource_id.hpp), which the caller keeps.
#pragma once

#include <cstddef>
#include <map>
#include <set>

#include "shell/bridge/image.hpp"
#include "shell/bridge/menus/types.hpp"
#include "shell/bridge/presenter.hpp"
#include "shell/bridge/resource_id.hpp"
#include "shell/result.hpp"

namespace keluna::shell::bridge::menus {

class Tree {
public:
    // Make all that the description says, or nothing: every bound is checked first. An item
    // made alone counts as standing in a menu.
    Result<ResourceId> create_menu(const MenuDescription& description, ResourceId& next_id);
    Result<ResourceId> create_item(const ItemDescription& description, ResourceId& next_id);

    // Null when the tree holds no such menu or item.
    [[nodiscard]] const Menu* menu(ResourceId id) const;
    [[nodiscard]] const Item* item(ResourceId id) const;
    [[nodiscard]] Item* item(ResourceId id);

    // Puts an item that stands in no menu into `menu` before position `index` (at most the
    // number of its items).
    Status insert(ResourceId menu, ResourceId item, std::size_t index);
    // Takes the item out of the menu; the page still holds it.
    Status remove(ResourceId menu, ResourceId item);

    // Releases the item or the menu, and what it owns; false when the tree holds no `id`.
    bool release(ResourceId id);
    void clear();

    [[nodiscard]] MenuView view(ResourceId menu) const;
    // The icons its items show, each once.
    void add_icons(std::set<const Image*>& icons) const;

private:
    struct DescriptionCount {
        std::size_t menus = 0;
        std::size_t items = 0;
    };

    [[nodiscard]] std::size_t levels_above(ResourceId menu) const;
    [[nodiscard]] std::size_t height(ResourceId menu) const;
    [[nodiscard]] bool within(ResourceId menu, ResourceId outer) const;
    Result<std::size_t> measure(const MenuDescription& description, DescriptionCount& count,
                                std::set<ResourceId>& taken) const;
    Result<std::size_t> measure(const ItemDescription& description, DescriptionCount& count,
                                std::set<ResourceId>& taken) const;
    [[nodiscard]] Status check_room(const DescriptionCount& count, std::size_t levels) const;
    template <class Description>
    Result<ResourceId> create(const Description& description, std::size_t levels_above,
                              ResourceId& next_id);
    ResourceId make(const MenuDescription& description, ResourceId& next_id);
    ResourceId make(const ItemDescription& description, ResourceId& next_id);
    void release_item(ResourceId id);
    void release_menu(ResourceId id);
    [[nodiscard]] MenuEntryView entry_view(ResourceId id) const;

    std::map<ResourceId, Menu> menus_;
    std::map<ResourceId, Item> items_;
};

}  // namespace keluna::shell::bridge::menus
