// The window's menu bar while it shows a page's own bar (menus.set_as_application_menu or
// set_as_window_menu): which of the page's items are menus of the bar, and which of the
// person's own items the shell keeps in reach beside them.
#pragma once

#include <array>
#include <vector>

#include "shell/bridge/menus/standard.hpp"
#include "shell/bridge/presenter.hpp"

namespace keluna::shell::bridge::menus {

// The shell's items that stay in reach whatever bar a page sets: the person's own, which a
// page has no business taking away (its permissions, its downloads), and About and Quit.
inline constexpr std::array<StandardRole, 4> kKeptRoles{
    StandardRole::about, StandardRole::site_permissions, StandardRole::show_downloads,
    StandardRole::quit};

// Whether the entry of a page's bar is one of the bar's menus: a submenu item, enabled, whose
// menu holds an item other than a separator. The bar holds menus only, and one that would open
// on nothing is left out rather than shown as an empty sliver.
[[nodiscard]] bool is_bar_menu(const MenuEntryView& entry);

// The kept roles, in order, that the page's bar does not let the person reach: each must stand,
// enabled, in the bar's menus (or their enabled submenus). The shell shows these in a menu of
// its own.
[[nodiscard]] std::vector<StandardRole> unreachable_kept_items(const MenuView& bar);

}  // namespace keluna::shell::bridge::menus
