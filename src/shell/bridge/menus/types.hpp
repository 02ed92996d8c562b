// The menus family's values: menus and their items as a page holds them, what menus.create
// describes, and the bounds of both. Menus and items are resources the page holds: a menu owns
// its items, and a submenu item owns its menu, so releasing one releases what it owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/bridge/image.hpp"
#include "shell/bridge/menus/accelerator.hpp"
#include "shell/bridge/menus/standard.hpp"
#include "shell/bridge/resource_id.hpp"

namespace keluna::shell::bridge::menus {

inline constexpr std::size_t kMaxMenusPerPage = 256;
inline constexpr std::size_t kMaxItemsPerPage = 1024;
inline constexpr std::size_t kMaxItemsPerMenu = 128;
// Levels of menus, the outermost counted: a menu, its submenus, theirs... An item that stands
// in no menu counts as standing in one.
inline constexpr std::size_t kMaxMenuDepth = 8;
inline constexpr std::size_t kMaxTextCharacters = 256;
inline constexpr std::size_t kMaxActionBytes = 256;

enum class ItemKind : std::uint8_t {
    normal,     // chosen: the page hears it
    check,      // chosen: its check mark turns over, and the page hears it
    separator,  // a line between items; never chosen
    submenu,    // opens its menu
    standard,   // one of the shell's own items (standard.hpp): chosen, the shell acts
};

struct Item {
    ItemKind kind = ItemKind::normal;
    std::string text;
    std::optional<std::string> action;  // the page's own name for it, given back when chosen
    bool enabled = true;
    bool checked = false;  // check items only
    std::optional<Accelerator> accelerator;
    std::shared_ptr<const Image> icon;
    std::optional<StandardRole> role;   // standard items only
    std::optional<ResourceId> submenu;  // submenu items: the menu it owns, if any
    std::optional<ResourceId> parent;   // the menu it stands in, if any
};

struct Menu {
    std::vector<ResourceId> items;
    std::optional<ResourceId> owner;  // the submenu item that owns it
};

// What menus.create describes, checked but not yet made.
struct ItemDescription;
struct MenuDescription {
    std::vector<ItemDescription> items;
};
struct ItemDescription {
    Item item;                                   // submenu and parent unset
    std::optional<MenuDescription> new_submenu;  // submenu items: a menu to make for it...
    std::optional<ResourceId> taken_submenu;     // ...or a menu of the page's that it takes
};

// Which part of the window's menu bar a page's menu stands for.
enum class BarPart : std::uint8_t { application_menu, window_menu, window_submenu, help_submenu };

}  // namespace keluna::shell::bridge::menus
