// What a window's features are built on: the widgets they add themselves to, the window's
// actions and settings, and the services that some of them offer the others. A feature takes
// the services it uses when it is made; the window makes them in that order, so that none
// waits for a pointer filled in later.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

#include "shell/settings.hpp"
#include "url/url.hpp"

namespace keluna::shell::gtk {

struct WindowParts {
    GtkWindow* window;
    WebKitWebView* view;
    // Under the menu bar: bars that push the page down (the find bar, the other-host bar).
    GtkBox* bars;
    // Over the page: indicators that leave its size alone (progress, notices).
    GtkOverlay* overlay;
    // Above everything: the menu bar, which shows the application menu unless a page's
    // menus take its place.
    GtkPopoverMenuBar* menu_bar;
    // The window's "win" actions: each feature adds its own.
    GActionMap* actions;
    const Settings& settings;
    // The portal's origin: pages of any other origin are shown as such, and start no download.
    std::string home_origin;
    std::string home_address;  // what "back to the portal" loads
    // The application's folder for what it keeps between runs ($XDG_STATE_HOME/<identifier>).
    std::string state_folder;
    // The application's website (its identity's), which the Help menu opens.
    std::string website;
};

// The window's state as the windowing system reports it; none before it is shown.
inline GdkToplevelState toplevel_state(GtkWindow* window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (surface == nullptr || !GDK_IS_TOPLEVEL(surface)) {
        return static_cast<GdkToplevelState>(0);
    }
    return gdk_toplevel_get_state(GDK_TOPLEVEL(surface));
}

// The loads the shell starts itself (the start page, the sign-in return, Reload, Try again,
// Back to the portal), which the window's navigation decisions must know from a page's.
class PageLoads {
public:
    virtual void load(const std::string& uri) = 0;
    virtual void load(WebKitURIRequest* request) = 0;
    virtual void reload() = 0;
    // A load the user chose in the shell's own controls for the page shown (its context menu):
    // the routing and the download policy take it as the user's click on that page.
    virtual void load_for_user(const std::string& uri) = 0;
    // The road of a page's request for a new window, for the shell's own "Open in Browser".
    virtual void open_in_browser(url::Url page) = 0;

protected:
    ~PageLoads() = default;
};

// What the navigation decisions hand the downloads before they decide.
class DownloadDecisions {
public:
    // A navigation action of the web view, which the download policy hears before the routing
    // decides on it: what the user asked the window to load.
    virtual void note_navigation(WebKitNavigationAction* action) = 0;
    // A response the web view is about to show: true when it is a file, which the downloads
    // then turn into a download or refuse.
    virtual bool decide_response(WebKitPolicyDecision* decision) = 0;

protected:
    ~DownloadDecisions() = default;
};

// A download the user asked for in the shell's own controls (the page's context menu).
class DownloadRequests {
public:
    // The user chose to save what `uri` answers. The caller then loads `uri` for the user
    // (PageLoads::load_for_user), as the user's click on a link to it would: that load's answer
    // becomes a download, judged by the rules for a file that a click loads (a load that passes
    // through another origin is refused before a byte is written).
    virtual void save_for_user(const std::string& uri) = 0;

protected:
    ~DownloadRequests() = default;
};

}  // namespace keluna::shell::gtk
