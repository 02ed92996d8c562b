// The window's decisions on what its web view is about to do, in one handler: navigations
// and new-window requests (the download policy hears them first, then the program's routing
// decides), responses (files become downloads or are refused), and the new windows a page
// asks for (the program's new-window hook; the shell opens none).
#pragma once

#include <webkit/webkit.h>

#include "shell/gtk/signal.hpp"
#include "shell/window.hpp"

namespace keluna::shell::gtk {

struct WindowParts;
class Downloads;

class Navigation {
public:
    Navigation(WindowParts& parts, Downloads& downloads, NavigationHook navigation_hook,
               NewWindowHook new_window_hook);
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    // The road of a page's request for a new window, for the shell's own "Open in Browser".
    void open_in_browser(url::Url page);

private:
    gboolean decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    gboolean decide_navigation(WebKitPolicyDecision* decision);
    NavigationFrame frame_of(WebKitNavigationAction* action) const;

    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                   GError* error, gpointer self);

    WindowParts& parts_;
    Downloads& downloads_;
    NavigationHook navigation_hook_;
    NewWindowHook new_window_hook_;
    // The top-level page's load has started and not yet committed.
    bool main_frame_provisional_ = false;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
