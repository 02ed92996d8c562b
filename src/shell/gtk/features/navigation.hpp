// The window's decisions on what its web view is about to do, in one handler: navigations
// and new-window requests (the download policy hears them first, then the program's routing
// decides), responses (files become downloads or are refused), and the new windows a page
// asks for (the program's new-window hook; the shell opens none).
#pragma once

#include <webkit/webkit.h>

#include <string>

#include "shell/gtk/features/navigation_facts.hpp"
#include "shell/gtk/glib/signal.hpp"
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

    // The loads the shell starts itself (the start page, the sign-in return, Reload, Try again,
    // Back to the portal) go through here, so that the routing knows them from a page's.
    void load(const std::string& uri);
    void load(WebKitURIRequest* request);
    void reload();
    // A load the user chose in the shell's own controls for the page shown (its context menu):
    // the routing and the download policy take it as the user's click on that page.
    void load_for_user(const std::string& uri);

    // Who started the top-level page's load under way (or the last one), and the origins it
    // passed through.
    [[nodiscard]] const NavigationFacts::Load& main_load() const { return facts_.main_load(); }

private:
    gboolean decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    gboolean decide_navigation(WebKitPolicyDecision* decision);

    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);

    WindowParts& parts_;
    Downloads& downloads_;
    NavigationHook navigation_hook_;
    NewWindowHook new_window_hook_;
    NavigationFacts facts_;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
