// A page's menus in the window: its menu in a pop-up over the page, and its menus in the
// window's menu bar in place of the shell's own (or added to them), until the page gives the
// bar back or its document goes. Nothing of it is made before a page asks.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>

#include "shell/bridge/presenter.hpp"
#include "shell/result.hpp"

namespace keluna::shell::gtk {

struct WindowParts;

class PageMenus {
public:
    explicit PageMenus(WindowParts& parts);
    ~PageMenus();
    PageMenus(const PageMenus&) = delete;
    PageMenus& operator=(const PageMenus&) = delete;

    // Pops `menu` up over the web view at `at` (the page's client coordinates) or, without it,
    // at the pointer; a pop-up that still shows closes first.
    Status popup(const bridge::MenuView& menu, std::optional<bridge::Point> at,
                 bridge::MenuChoice chosen);
    // The menu bar for a page's menus, until the control goes.
    Result<std::unique_ptr<bridge::MenuBarControl>> take_menu_bar(bridge::MenuChoice chosen);
    // Closes the pop-up, if one shows: its page has gone.
    void close_popup();

private:
    struct Bar;
    class Control;
    struct Popup;

    WindowParts& parts_;
    // Shared with the control that the page's resources hold, which may outlive the window's
    // features.
    std::shared_ptr<Bar> bar_;
    std::unique_ptr<Popup> popup_;
};

}  // namespace keluna::shell::gtk
