// A page's menus as GTK's menus show them: menu models whose items name actions of a group of
// their own, one action for each of the page's items, and the user's choices of them.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "shell/bridge/presenter.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/glib/signal.hpp"

namespace keluna::shell::gtk {

using MenuEntries = std::vector<bridge::MenuEntryView>;

// Whether two lists of items show the same menus, whatever their items' enabled and checked
// states: only those can change without the menu being made anew.
[[nodiscard]] bool same_shape(const MenuEntries& a, const MenuEntries& b);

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

    // Ends the actions of the menus made so far.
    void clear();
    // A menu of the items, with an action for each that needs one; separators divide it into
    // sections. Standard items run the shell's own actions.
    [[nodiscard]] GObjectPtr<GMenuModel> model(const MenuEntries& items);
    // Brings the actions' enabled and checked states up to date with `items`, which have the
    // shape of those the actions were made for.
    void update(const MenuEntries& items);
    // The keys of the items that are the page's own: GTK's accelerator, and the action's
    // detailed name, for each.
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> shortcuts(
        const MenuEntries& items) const;

private:
    void add_actions(const bridge::MenuEntryView& entry);
    static void on_activate(GSimpleAction* action, GVariant* parameter, gpointer self);

    std::string prefix_;
    bridge::MenuChoice chosen_;
    GObjectPtr<GSimpleActionGroup> group_;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
