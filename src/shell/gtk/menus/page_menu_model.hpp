// A page's menus as GTK's menus show them: menu models whose items name actions of a group of
// their own, one action for each of the page's items that can be chosen, and the user's choices
// of them. A menu changes in place: an item whose text, shortcut, icon, enabled or checked state
// changes is changed alone, and a menu is filled anew only when its items come, go or move, so
// that GTK rebuilds no more of what it shows than changed.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/bridge/presenter.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/glib/signal.hpp"
#include "shell/gtk/images/menu_icons.hpp"

namespace keluna::shell::gtk {

using MenuEntries = std::vector<bridge::MenuEntryView>;

// Whether the entry shows a menu of its own. A submenu item that cannot be chosen shows as a
// dimmed item without its menu: GTK's menus have no way to dim an item that opens a menu.
[[nodiscard]] bool opens_menu(const bridge::MenuEntryView& entry);

// The actions behind a page's items, in one group, and the keys that press them.
class PageMenuActions {
public:
    // `prefix`: the name the group goes by where its menus are shown ("page-bar" names the
    // action "page-bar.item-12"). A choice reaches `chosen` from the main loop, once GTK is
    // done with the menu.
    PageMenuActions(std::string prefix, bridge::MenuChoice chosen);
    ~PageMenuActions();
    PageMenuActions(const PageMenuActions&) = delete;
    PageMenuActions& operator=(const PageMenuActions&) = delete;

    [[nodiscard]] GActionGroup* group() const { return G_ACTION_GROUP(group_.get()); }
    [[nodiscard]] const std::string& prefix() const { return prefix_; }

    // Makes the group hold an action for each item of the menus that needs one, no other, each
    // enabled and checked as its item is.
    void show(const std::vector<const MenuEntries*>& menus);
    // The keys of the items that are the page's own: GTK's accelerator, and the action's
    // detailed name, for each.
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> shortcuts(
        const std::vector<const MenuEntries*>& menus) const;

private:
    static void on_activate(GSimpleAction* action, GVariant* parameter, gpointer self);

    std::string prefix_;
    bridge::MenuChoice chosen_;
    GObjectPtr<GSimpleActionGroup> group_;
    std::map<bridge::ResourceId, GSimpleAction*> actions_;  // the group's, by item
    Connections connections_;
};

// One menu of the page's, shown: its model stays the same object for the menu's life, so that
// whatever links to it (the bar, the menu it is a submenu of) keeps linking to it.
class PageMenuModel {
public:
    PageMenuModel(const PageMenuActions& actions, MenuIcons& icons);
    ~PageMenuModel();
    PageMenuModel(const PageMenuModel&) = delete;
    PageMenuModel& operator=(const PageMenuModel&) = delete;

    [[nodiscard]] GMenuModel* model() const { return G_MENU_MODEL(menu_.get()); }
    // Shows `items`: in place where they have the shape of what shows, filled anew otherwise.
    void show(const MenuEntries& items);

private:
    struct Slot;

    void fill(const MenuEntries& items);
    [[nodiscard]] bool same_shape(const MenuEntries& items) const;
    [[nodiscard]] GObjectPtr<GMenuItem> item_of(const bridge::MenuEntryView& entry,
                                                const PageMenuModel* submenu);

    const PageMenuActions& actions_;
    MenuIcons& icons_;
    GObjectPtr<GMenu> menu_;
    std::vector<GObjectPtr<GMenu>> sections_;
    std::vector<Slot> slots_;
};

}  // namespace keluna::shell::gtk
