// The application of the GTK backend: GtkApplication on the GLib main loop, the set-up step,
// the deep link facility fed by GApplication's "open", the network session that every web view
// shares, and the index of windows.
#pragma once

#include <gtk/gtk.h>
#include <sys/types.h>
#include <webkit/webkit.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/gtk/app/colour_scheme.hpp"
#include "shell/gtk/bridge/host.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/glib/signal.hpp"
#include "shell/gtk/menus/app_menu.hpp"
#include "shell/gtk/permissions/dialog.hpp"
#include "shell/gtk/permissions/location.hpp"
#include "shell/gtk/permissions/store.hpp"
#include "shell/gtk/startup/first_page_trace.hpp"
#include "shell/gtk/startup/frame_memory.hpp"
#include "shell/gtk/startup/gl_free_start.hpp"
#include "shell/gtk/window_index.hpp"

namespace keluna::shell::gtk {

class ShellApp final : public App, public DeepLinks, public std::enable_shared_from_this<ShellApp> {
public:
    ShellApp(Builder::Parts parts, Context context, std::vector<std::string> arguments,
             GlFreeStart gl_free_start);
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
    // The user's, which the programs the shell starts for the user get.
    mode_t user_umask() const { return user_umask_; }

    // DeepLinks
    Result<EventId> on_open_url(DeepLinkDecision decide) override;

    EventBus& events() { return events_; }
    // The one network session of the application, created on first use and given to every
    // web view: website data and cache persist in the user's folders.
    WebKitNetworkSession* network_session();
    GMenuModel* menu_model() const { return menu_.get(); }
    // Whether the display's windows draw on the CPU: then web views draw without acceleration.
    bool draws_on_cpu() const { return draws_on_cpu_; }
    // The remembered answers to the portal's requests, shared by every window.
    SitePermissionStore& site_permissions() { return *site_permissions_; }

private:
    static void on_startup(GApplication* application, gpointer self);
    static void on_activate(GApplication* application, gpointer self);
    static void on_open(GApplication* application, GFile** files, gint count, gchar* hint,
                        gpointer self);
    static void on_download_started(WebKitNetworkSession* session, WebKitDownload* download,
                                    gpointer self);

    Builder::Parts parts_;
    std::vector<std::string> arguments_;
    Settings settings_;
    PackageInfo package_;
    // Before the processes, which take it.
    const mode_t user_umask_;
    // Where the application keeps what it remembers between runs: the site permissions, the
    // zoom level.
    const std::string state_folder_;
    EventBus events_;
    GObjectPtr<GtkApplication> application_;
    GObjectPtr<GMenuModel> menu_;
    std::unique_ptr<AppCommands> commands_;
    std::unique_ptr<SitePermissionStore> site_permissions_;
    std::unique_ptr<SitePermissionsDialog> site_permissions_dialog_;
    // The portal's pages get positions only while the portal may have them.
    std::unique_ptr<LocationSource> location_;
    GObjectPtr<WebKitNetworkSession> network_session_;
    std::vector<PageScript> facility_scripts_;
    std::unique_ptr<Processes> processes_;
    WindowIndex windows_;
    // What every window's bridge shares.
    BridgeHost bridge_host_;
    bool draws_on_cpu_ = false;
    // The desktop's dark or light setting, followed for as long as the application runs.
    std::unique_ptr<DesktopColourScheme> colour_scheme_;
    // Ended once the first window has started its page: the engine has read it by then.
    GlFreeStart gl_free_start_;
    // The first window's: memory given back whenever it stops drawing, and the probe's timeline.
    std::unique_ptr<FrameMemory> frame_memory_;
    std::unique_ptr<FirstPageTrace> first_page_trace_;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
