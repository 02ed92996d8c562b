// The page's context menu. The engine's items that lead somewhere (open a link, open it in a
// new window, save a file) would act on their own, around the window's rules: each is replaced
// by an item that takes the road of the user's equivalent click (shell/features/context_menu.hpp
// decides which), or taken out where no click could do it. Items that lead nowhere (copying,
// editing, going back) stay the engine's.
#pragma once

#include <webkit/webkit.h>

#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/glib/signal.hpp"
#include "shell/gtk/window_parts.hpp"

namespace keluna::shell::gtk {

class PageContextMenu {
public:
    // Its roads: loads in the window and to the browser through `loads`, downloads through
    // `downloads`, as the user's click would take them.
    PageContextMenu(WindowParts& parts, PageLoads& loads, DownloadRequests& downloads);
    PageContextMenu(const PageContextMenu&) = delete;
    PageContextMenu& operator=(const PageContextMenu&) = delete;

private:
    // Rewrites the engine's menu in place; false when nothing is left to show.
    bool rewrite(WebKitContextMenu* menu, WebKitHitTestResult* hit);

    static gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu,
                                    WebKitHitTestResult* hit, gpointer self);
    static void on_open_in_window(GSimpleAction* action, GVariant* target, gpointer self);
    static void on_open_elsewhere(GSimpleAction* action, GVariant* target, gpointer self);
    static void on_download(GSimpleAction* action, GVariant* target, gpointer self);

    WindowParts& parts_;
    PageLoads& loads_;
    DownloadRequests& downloads_;
    // The roads, one action each, with the address as the item's target.
    GObjectPtr<GSimpleAction> open_in_window_;
    GObjectPtr<GSimpleAction> open_elsewhere_;
    GObjectPtr<GSimpleAction> download_;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
