// The shell's own menus as pages may have them: the menus and items of the standard menu bar,
// each item with its role (the shell's action it runs when the user chooses it), its text and
// its keys. menus.create_default builds them for a page; a page's own items may not take their
// keys.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/bridge/menus/accelerator.hpp"

namespace keluna::shell::bridge::menus {

enum class StandardRole : std::uint8_t {
    about,
    quit,
    close_window,
    print,
    undo,
    redo,
    cut,
    copy,
    paste,
    select_all,
    find,
    toggle_fullscreen,
    reload,
    zoom_in,
    zoom_out,
    actual_size,
    minimise,
    zoom_window,
};

struct StandardItem {
    std::string_view menu;  // the title of its menu; "" for the application menu
    int section;            // a new section (after a separator) starts where this changes
    StandardRole role;
    std::string_view name;                 // the role as pages name it
    std::string_view text;                 // "{}" stands for the product name
    std::array<std::string_view, 3> keys;  // the first is shown beside the item
};

// The menus of the standard menu bar in order, each by its title ("" for the application
// menu, which is titled with the product name); "Help" has no item of the shell's own.
[[nodiscard]] std::span<const std::string_view> standard_menu_titles() noexcept;

// The items, in menu order.
[[nodiscard]] std::span<const StandardItem> standard_items() noexcept;

// The first item with that role's name; nullptr for a name that is no role.
[[nodiscard]] const StandardItem* find_standard_role(std::string_view name) noexcept;
[[nodiscard]] const StandardItem& standard_item(StandardRole role) noexcept;

// The role names, comma-separated, for error messages.
[[nodiscard]] std::string standard_role_names();

// `text` with the product name in place of "{}".
[[nodiscard]] std::string with_product_name(std::string_view text, std::string_view product);

// What of the shell's own presses `accelerator` on this system: the text of the item whose key
// it is ("Reload"), or of the unlisted action ("Back"); empty when nothing of the shell's has
// that key.
[[nodiscard]] std::string shell_key_owner(const Accelerator& accelerator, std::string_view product);

}  // namespace keluna::shell::bridge::menus
