// The menus family: menus and their items that a page makes, changes, pops up and shows in the
// window's menu bar. Menus and items are resources the page holds: a menu owns its items, and
// a submenu item owns its menu, so releasing one releases what it owns.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "shell/bridge/presenter.hpp"
#include "shell/bridge/resource_id.hpp"
#include "shell/result.hpp"

namespace keluna::shell::bridge {

struct Call;  // server.hpp

namespace menus {

inline constexpr std::size_t kMaxMenusPerPage = 256;
inline constexpr std::size_t kMaxItemsPerPage = 1024;
inline constexpr std::size_t kMaxItemsPerMenu = 128;
// Levels of menus, the outermost counted: a menu, its submenus, theirs... An item that stands
// in no menu counts as standing in one.
inline constexpr std::size_t kMaxMenuDepth = 8;
inline constexpr std::size_t kMaxTextCharacters = 256;
inline constexpr std::size_t kMaxActionBytes = 256;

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

// The requests.
Result<nlohmann::json> create(Call& call);
Result<nlohmann::json> create_default(Call& call);
Result<nlohmann::json> append(Call& call);
Result<nlohmann::json> prepend(Call& call);
Result<nlohmann::json> insert(Call& call);
Result<nlohmann::json> remove(Call& call);
Result<nlohmann::json> remove_at(Call& call);
Result<nlohmann::json> items(Call& call);
Result<nlohmann::json> get(Call& call);
Result<nlohmann::json> popup(Call& call);
Result<nlohmann::json> set_as_application_menu(Call& call);
Result<nlohmann::json> set_as_window_menu(Call& call);
Result<nlohmann::json> set_window_submenu(Call& call);
Result<nlohmann::json> set_help_submenu(Call& call);
Result<nlohmann::json> text(Call& call);
Result<nlohmann::json> set_text(Call& call);
Result<nlohmann::json> is_enabled(Call& call);
Result<nlohmann::json> set_enabled(Call& call);
Result<nlohmann::json> is_checked(Call& call);
Result<nlohmann::json> set_checked(Call& call);
Result<nlohmann::json> set_icon(Call& call);
Result<nlohmann::json> set_accelerator(Call& call);

}  // namespace menus
}  // namespace keluna::shell::bridge
