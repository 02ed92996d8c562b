/*
 * Gathers the standard roles a person can reach through the enabled menus of a page's bar, enabled
 * submenus at any depth included, and answers the kept roles missing from that list, in their own
 * order.
 */
#include "shell/bridge/menus/bar.hpp"

#include <algorithm>

namespace keluna::shell::bridge::menus {
namespace {

void reachable_roles(const std::vector<MenuEntryView>& items, std::vector<StandardRole>& out) {
    for (const MenuEntryView& entry : items) {
        if (!entry.enabled) {
            continue;
        }
        if (entry.kind == ItemKind::standard && entry.role) {
            out.push_back(*entry.role);
        } else if (entry.kind == ItemKind::submenu) {
            reachable_roles(entry.submenu, out);
        }
    }
}

}  // namespace

bool is_bar_menu(const MenuEntryView& entry) {
    return entry.kind == ItemKind::submenu && entry.enabled &&
           std::any_of(entry.submenu.begin(), entry.submenu.end(),
                       [](const MenuEntryView& item) { return item.kind != ItemKind::separator; });
}

std::vector<StandardRole> unreachable_kept_items(const MenuView& bar) {
    std::vector<StandardRole> reachable;
    for (const MenuEntryView& entry : bar.items) {
        // A standard item standing directly in the bar is passed over, since only menus count
        // there: with Quit in the bar itself and About in an enabled menu, site_permissions,
        // show_downloads and quit are missing.
        if (is_bar_menu(entry)) {
            reachable_roles(entry.submenu, reachable);
        }
    }
    std::vector<StandardRole> missing;
    for (const StandardRole role : kKeptRoles) {
        if (std::find(reachable.begin(), reachable.end(), role) == reachable.end()) {
            missing.push_back(role);
        }
    }
    return missing;
}

}  // namespace keluna::shell::bridge::menus
