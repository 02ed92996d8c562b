// The window object: one GtkWindow with its web view, the layout around the page, and the
// features of the window, each a member with its own state, widgets and signal connections.
// It lives from build_window until it closes (features/closing.hpp: when its page agrees);
// handles given to the program hold it weakly.
#pragma once

#include <gtk/gtk.h>
#include <sys/types.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/app.hpp"
#include "shell/features/navigation_facts.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/glib/signal.hpp"
#include "shell/gtk/window_parts.hpp"

namespace keluna::shell::gtk {

class ShellWindow;
class Navigation;
class Downloads;
class PageMenus;
class PageOrigins;
class SitePermissionStore;

// The script bridge that the window's pages reach (bridge/page_bridge.hpp): made before the web
// view, on its content manager, so that its handler is in place before any page runs.
class WindowBridge {
public:
    virtual ~WindowBridge() = default;
    // The window and its web view, once built: requests are served for it from then on.
    virtual void attach(std::weak_ptr<ShellWindow> window, WebKitWebView* view) = 0;
};

// What a window takes from the application that builds it.
struct WindowServices {
    const Settings& settings;
    // Shared by every web view: website data and cache persist in the user's folders.
    WebKitNetworkSession* network_session;
    // The application menu, which the menu bar shows unless a page's menus take its place.
    GMenuModel* menu_model;
    // Whether the display's windows draw on the CPU: then web views draw without acceleration.
    bool draws_on_cpu;
    // The user's, which programs started for the user get.
    mode_t user_umask;
    // The application's folder for what it keeps between runs.
    std::string state_folder;
    // The application's website, which the Help menu opens.
    std::string website;
    // The remembered answers to the portal's requests, shared by every window.
    SitePermissionStore& site_permissions;
    std::function<std::unique_ptr<WindowBridge>(const std::string& label,
                                                WebKitUserContentManager* content)>
        make_bridge;
    // Called as the window closes, before its GtkWindow is destroyed; lets go of the window.
    std::function<void(const ShellWindow* window)> closed;
};

class ShellWindow final : public std::enable_shared_from_this<ShellWindow> {
public:
    // Builds the window, its web view (starting its first load) and its features.
    static std::shared_ptr<ShellWindow> create(WindowServices services,
                                               WindowDescription description,
                                               const std::vector<PageScript>& facility_scripts);
    ~ShellWindow();
    ShellWindow(const ShellWindow&) = delete;
    ShellWindow& operator=(const ShellWindow&) = delete;

    [[nodiscard]] const std::string& label() const { return label_; }
    [[nodiscard]] GtkWindow* gtk_window() const { return window_.get(); }
    [[nodiscard]] WebKitWebView* view() const { return view_.get(); }
    [[nodiscard]] Downloads& downloads() const { return *downloads_; }
    // A page's menus in the window: its pop-ups and its menus in the menu bar.
    [[nodiscard]] PageMenus& page_menus() const;

    // What the program's handle on the window does.
    Status navigate(const url::Url& target);
    Status restore();
    Status show();
    Status focus();

    // Un-minimises and raises the window: the person called it (its tray icon).
    void present();
    // Presents the window when its page next starts loading another, within a few seconds: the
    // person chose from the tray icon's menu, and what they chose takes the window elsewhere.
    void present_on_next_load();

private:
    ShellWindow(WindowServices services, std::string label);
    void build(WindowDescription description, const std::vector<PageScript>& facility_scripts);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    // Closes the window for good, once the handler that asks for it has returned.
    void close();

    WindowServices services_;
    std::string label_;
    GObjectPtr<WebKitWebView> view_;
    GObjectPtr<GtkWindow> window_;
    GObjectPtr<GSimpleActionGroup> actions_;
    std::unique_ptr<WindowParts> parts_;
    // What the web view needs before its first load: the bridge's handler, and the decisions
    // on navigations (downloads among them), with the facts they rest on.
    std::unique_ptr<WindowBridge> bridge_;
    // Where the page that can ask for permissions comes from: its frames report from its start.
    std::unique_ptr<PageOrigins> page_origins_;
    features::NavigationFacts navigation_facts_;
    std::unique_ptr<Downloads> downloads_;
    std::unique_ptr<Navigation> navigation_;
    // The rest of the features, built on the finished layout (window.cpp).
    struct Features;
    std::unique_ptr<Features> features_;
    // Until when (monotonic µs) the next load presents the window; 0: none does.
    gint64 present_on_load_until_ = 0;
    Connections connections_;
};

// A handle on a window for the program: it does not keep the window alive.
std::unique_ptr<Window> make_window_handle(std::weak_ptr<ShellWindow> window);

}  // namespace keluna::shell::gtk
