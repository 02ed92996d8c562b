// The GTK 4 + WebKitGTK 6.0 backend's own types. Nothing outside src/shell/gtk includes this.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/navigation_facts.hpp"

namespace keluna::shell::gtk {

class ShellApp;

// A navigation the user asked for (a click, or a redirect of one), kept for a few seconds so
// that the download it may start can be told from one a page starts by itself.
struct DownloadIntent {
    std::string uri;
    std::chrono::steady_clock::time_point when;
};

// One window with its web view, alive from build_window until the window is destroyed.
struct WindowRecord {
    ShellApp* app = nullptr;
    std::string label;
    GObjectPtr<GtkWindow> window;
    GObjectPtr<WebKitWebView> view;
    NavigationHook navigation_hook;
    NewWindowHook new_window_hook;
    // Under the menu bar, bars that push the page down (the find bar, notices); both widgets
    // belong to the window.
    GtkBox* bars = nullptr;
    // Holds the web view, and indicators over the page that leave its size unchanged.
    GtkOverlay* overlay = nullptr;
    // The window's "win" actions: the menu's, and those each feature adds for itself.
    GObjectPtr<GSimpleActionGroup> actions;
    // The portal's origin: pages of any other origin are shown as such, and start no download.
    std::string home_origin;
    std::string home_address;  // what "back to the portal" loads
    std::vector<DownloadIntent> download_intents;
    // Which frame each navigation is for, and who started its load; follows the view.
    std::unique_ptr<NavigationFacts> navigation_facts;
};

// Builds the native window for `description` and connects its signals; the record is handed
// to the app, which keeps it until the window is destroyed.
Result<std::shared_ptr<WindowRecord>> create_window(
    ShellApp& app, WindowDescription description, const std::vector<PageScript>& facility_scripts);

// The script bridge of one web view: its script in an isolated world for the main frame and
// the message handler that answers its requests. Called before the web view is created.
void attach_bridge(ShellApp& app, WindowRecord& record, WebKitUserContentManager* content);

// Adds a script that runs at document start, in the top frame only or in every frame, in the
// script world `world` or, when it is null, in the page's own.
void add_page_script(WebKitUserContentManager* content, const std::string& source,
                     bool main_frame_only, const char* world);

// Downloads of the window's web view: only those the user asked the portal for are saved, and
// a notice in the overlay shows them. Connected before the window's own policy handler.
void attach_downloads(ShellApp& app, WindowRecord& record);

// The bar that names the host of a page of another origin while the window shows one.
void attach_other_host_bar(WindowRecord& record);

// Launches that end on the GLib main loop, and later calls on it.
std::unique_ptr<Processes> make_main_loop_processes();

// The window's state as the windowing system reports it; none before it is shown.
GdkToplevelState toplevel_state(GtkWindow* window);

// The origin of an address the engine gives, "null" when there is none or it does not parse.
std::string origin_of(const char* uri);

// A handle on a window record: it does not keep the window alive.
std::unique_ptr<Window> make_window_handle(std::weak_ptr<WindowRecord> record);

// The application menu (a GMenuModel for the window's menu bar) and its accelerators.
GObjectPtr<GMenuModel> build_menu_model(const Settings& settings);
void install_app_actions(GtkApplication* application, const Settings& settings,
                         const PackageInfo& package);
void install_window_actions(WindowRecord& record);

// The persistent website data of one application: cookies, storage and the HTTP cache in the
// user's folders for it.
GObjectPtr<WebKitNetworkSession> create_network_session(const Settings& settings);

// The window's features, each attached once by create_window after the web view and the
// layout exist. Each keeps its state on the window and adds its own "win" actions.
void attach_load_recovery(WindowRecord& record, const Settings& settings);
void attach_load_progress(WindowRecord& record);
void attach_page_controls(WindowRecord& record);
void attach_zoom(WindowRecord& record, const Settings& settings);
void attach_find_bar(WindowRecord& record);
void attach_printing(WindowRecord& record);

// Sets the window's icon from 32 × 32 RGBA pixels where the windowing system takes one.
void set_window_icon(GtkWindow* window, WindowIcon icon);

class ShellApp final : public App, public DeepLinks, public std::enable_shared_from_this<ShellApp> {
public:
    ShellApp(Builder::Parts parts, Context context, std::vector<std::string> arguments);
    ~ShellApp() override;

    Status initialise();
    Result<int> run();

    // App
    const Settings& settings() const override { return settings_; }
    const PackageInfo& package_info() const override { return package_; }
    Result<std::unique_ptr<Window>> build_window(WindowDescription description) override;
    std::unique_ptr<Window> find_window(std::string_view label) override;
    Result<DeepLinks*> deep_links() override;
    Processes& processes() override { return *processes_; }

    // DeepLinks
    Result<EventId> on_open_url(DeepLinkDecision decide) override;

    EventBus& events() { return events_; }
    // The one network session of the application, created on first use and given to every
    // web view: website data and cache persist in the user's folders.
    WebKitNetworkSession* network_session();
    GMenuModel* menu_model() const { return menu_.get(); }
    void forget_window(const WindowRecord* record);

    // The script bridge's view of the windows, and a number for each of its script worlds.
    const std::vector<std::shared_ptr<WindowRecord>>& window_records() const { return windows_; }
    std::uint64_t next_bridge_world() { return next_bridge_world_++; }

private:
    static void on_startup(GApplication* application, gpointer self);
    static void on_activate(GApplication* application, gpointer self);
    static void on_open(GApplication* application, GFile** files, gint count, gchar* hint,
                        gpointer self);

    Builder::Parts parts_;
    std::vector<std::string> arguments_;
    Settings settings_;
    PackageInfo package_;
    EventBus events_;
    GObjectPtr<GtkApplication> application_;
    GObjectPtr<GMenuModel> menu_;
    GObjectPtr<WebKitNetworkSession> network_session_;
    std::vector<PageScript> facility_scripts_;
    std::unique_ptr<Processes> processes_ = make_main_loop_processes();
    std::vector<std::shared_ptr<WindowRecord>> windows_;
    std::uint64_t next_bridge_world_ = 1;
};

}  // namespace keluna::shell::gtk
