// The shell's own menus and keys, as pages may have them and as the shell binds them: the menus
// and items of the standard menu bar, each item with its role (the shell's action it runs when
// the user chooses it), its text and its keys; and every other key that the shell, the toolkit
// or the desktop answers in the window. menus.create_default builds the items for a page; the
// application menu and its keys are made from them; a page's own items may take none of the
// keys.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/bridge/menus/accelerator.hpp"

namespace keluna::shell::bridge::menus {

enum class StandardRole : std::uint8_t {
    about,
    site_permissions,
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
    show_downloads,
    minimise,
    zoom_window,
    website,
};

struct StandardItem {
    std::string_view menu;  // the title of its menu; "" for the application menu
    int section;            // a new section (after a separator) starts where this changes
    StandardRole role;
    std::string_view name;                 // the role as pages name it
    std::string_view text;                 // "{product}" stands for the product name
    std::array<std::string_view, 3> keys;  // the first is shown beside the item
    // The editing keys: the page hears them first, and acts on them itself (the item shows them
    // and does the same when chosen).
    bool page_hears_keys_first = false;
};

// The shell's commands that have keys but no item.
enum class ShellCommand : std::uint8_t { back, forward };

// A key that no item of the standard menus shows.
struct ShellKey {
    std::string_view keys;                // as pages write them
    std::string_view what;                // what it does, as a refusal names it
    std::optional<ShellCommand> command;  // none: the toolkit or the desktop answers it
};

// The menus of the standard menu bar in order, each by its title ("" for the application
// menu, which is titled with the product name).
[[nodiscard]] std::span<const std::string_view> standard_menu_titles() noexcept;

// The items, in menu order.
[[nodiscard]] std::span<const StandardItem> standard_items() noexcept;

// The other keys of the shell's, the toolkit's and the desktop's.
[[nodiscard]] std::span<const ShellKey> other_shell_keys() noexcept;

// The first item with that role's name; nullptr for a name that is no role.
[[nodiscard]] const StandardItem* find_standard_role(std::string_view name) noexcept;
[[nodiscard]] const StandardItem& standard_item(StandardRole role) noexcept;

// The role names, comma-separated, for error messages.
[[nodiscard]] std::string standard_role_names();

// `text` with the product name in place of "{product}".
[[nodiscard]] std::string with_product_name(std::string_view text, std::string_view product);

// What of the shell's, the toolkit's or the desktop's `accelerator` presses in the window, as
// the keyboard produces it (same_keys): the text of the item whose key it is ("Reload"), or
// what the key does ("Back", "the menu bar"), in English, for page authors; empty when it is
// free for a page's item.
[[nodiscard]] std::string shell_key_owner(const Accelerator& accelerator, std::string_view product);

}  // namespace keluna::shell::bridge::menus
