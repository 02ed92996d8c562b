// The window object: one GtkWindow with its web view, the layout around the page, and the
// features of the window, each a member with its own state, widgets and signal connections.
// It lives from build_window until its GtkWindow is destroyed; handles given to the program
// hold it weakly.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <string>

#include "shell/app.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/glib/signal.hpp"

namespace keluna::shell::gtk {

class ShellApp;
class PageBridge;
class Navigation;
class Downloads;
class PageMenus;

// What a window's features are built on: the widgets they add themselves to, the window's
// actions, and what they need to know of the application.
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
    // The window's decisions on navigations; every load the shell starts itself goes through
    // it. Set before the first load.
    Navigation* navigation = nullptr;
};

class ShellWindow final : public std::enable_shared_from_this<ShellWindow> {
public:
    // Builds the window, its web view (starting its first load) and its features.
    static std::shared_ptr<ShellWindow> create(ShellApp& app, WindowDescription description,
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

private:
    ShellWindow(ShellApp& app, std::string label);
    void build(WindowDescription description, const std::vector<PageScript>& facility_scripts);
    static void on_destroy(GtkWidget* widget, gpointer self);

    ShellApp& app_;
    std::string label_;
    GObjectPtr<WebKitWebView> view_;
    GObjectPtr<GtkWindow> window_;
    GObjectPtr<GSimpleActionGroup> actions_;
    std::unique_ptr<WindowParts> parts_;
    // What the web view needs before its first load: the bridge's handler, and the decisions
    // on navigations, downloads among them.
    std::unique_ptr<PageBridge> bridge_;
    std::unique_ptr<Downloads> downloads_;
    std::unique_ptr<Navigation> navigation_;
    // The rest of the features, built on the finished layout (window.cpp).
    struct Features;
    std::unique_ptr<Features> features_;
    Connections connections_;
};

// A handle on a window for the program: it does not keep the window alive.
std::unique_ptr<Window> make_window_handle(std::weak_ptr<ShellWindow> window);

// The window's state as the windowing system reports it; none before it is shown.
GdkToplevelState toplevel_state(GtkWindow* window);

// The origin of an address the engine gives, "null" when there is none or it does not parse.
std::string origin_of(const char* uri);

}  // namespace keluna::shell::gtk
