// The window's decisions on what its web view is about to do, in one handler: navigations
// and new-window requests (the download policy hears them first, then the program's routing
// decides), responses (files become downloads or are refused), and the new windows a page
// asks for (the program's new-window hook; the shell opens none). It tells the window's
// navigation facts (shell/features/navigation_facts.hpp) what the engine reports, as values.
#pragma once

#include <webkit/webkit.h>

#include <string>

#include "shell/features/navigation_facts.hpp"
#include "shell/gtk/glib/signal.hpp"
#include "shell/gtk/window_parts.hpp"
#include "shell/window.hpp"

namespace keluna::shell::gtk {

class Navigation final : public PageLoads {
public:
    // Feeds `facts`, which the window keeps; hands navigations and answers to `downloads`
    // before it decides.
    Navigation(WindowParts& parts, features::NavigationFacts& facts, DownloadDecisions& downloads,
               NavigationHook navigation_hook, NewWindowHook new_window_hook);
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    // PageLoads
    void load(const std::string& uri) override;
    void load(WebKitURIRequest* request) override;
    void reload() override;
    void load_for_user(const std::string& uri) override;
    void open_in_browser(url::Url page) override;

private:
    gboolean decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    gboolean decide_navigation(WebKitPolicyDecision* decision);

    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static void on_uri_changed(WebKitWebView* view, GParamSpec* property, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                   GError* error, gpointer self);

    WindowParts& parts_;
    features::NavigationFacts& facts_;
    DownloadDecisions& downloads_;
    NavigationHook navigation_hook_;
    NewWindowHook new_window_hook_;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
