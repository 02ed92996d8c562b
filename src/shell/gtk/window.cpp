// The window with its web view: size limits in logical units, page scripts for the main frame,
// the layout around the page, and the features of the window, built in one place.
#include "shell/gtk/window.hpp"

#include <string>

#include "shell/features/notification_script.hpp"
#include "shell/gtk/features/closing.hpp"
#include "shell/gtk/features/context_menu.hpp"
#include "shell/gtk/features/download_list.hpp"
#include "shell/gtk/features/downloads.hpp"
#include "shell/gtk/features/find_bar.hpp"
#include "shell/gtk/features/focus_regions.hpp"
#include "shell/gtk/features/help.hpp"
#include "shell/gtk/features/host_bar.hpp"
#include "shell/gtk/features/http_sign_in.hpp"
#include "shell/gtk/features/load_progress.hpp"
#include "shell/gtk/features/navigation.hpp"
#include "shell/gtk/features/notifications.hpp"
#include "shell/gtk/features/page_controls.hpp"
#include "shell/gtk/features/page_menus.hpp"
#include "shell/gtk/features/printing.hpp"
#include "shell/gtk/features/recovery.hpp"
#include "shell/gtk/features/site_permissions.hpp"
#include "shell/gtk/features/spelling.hpp"
#include "shell/gtk/features/uploads.hpp"
#include "shell/gtk/features/window_commands.hpp"
#include "shell/gtk/features/zoom.hpp"
#include "shell/gtk/focus_exit.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/glib/soon.hpp"
#include "shell/gtk/page_scripts.hpp"
#include "shell/gtk/permissions/page_origins.hpp"
#include "shell/gtk/startup/startup_trace.hpp"

namespace keluna::shell::gtk {
namespace {

bool on_event_loop_thread() {
    return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

Status gone() {
    return Error{"the window has been closed"};
}

class WindowHandle final : public Window {
public:
    explicit WindowHandle(std::weak_ptr<ShellWindow> window) : window_(std::move(window)) {}

    std::string label() const override {
        auto window = window_.lock();
        return window ? window->label() : std::string();
    }
    Status navigate(const url::Url& target) override {
        auto window = window_.lock();
        return window ? window->navigate(target) : gone();
    }
    Status restore() override {
        auto window = window_.lock();
        return window ? window->restore() : gone();
    }
    Status show() override {
        auto window = window_.lock();
        return window ? window->show() : gone();
    }
    Status focus() override {
        auto window = window_.lock();
        return window ? window->focus() : gone();
    }

private:
    std::weak_ptr<ShellWindow> window_;
};

// The natural height of a bar (the menu bar, a title bar) at `width`, so that the content
// area beside it gets exactly the requested size.
int bar_height(GtkWidget* bar, int width) {
    int minimum = 0;
    int natural = 0;
    gtk_widget_measure(bar, GTK_ORIENTATION_VERTICAL, width, &minimum, &natural, nullptr, nullptr);
    return natural;
}

// Where the compositor leaves the decorations to the client (Wayland without server-side
// decorations), GTK adds a title bar of its own inside the window, and the default size then
// covers it too. Realizing the window creates that title bar; the default size grows by its
// height before the window is first shown, so the content keeps the size asked for.
void on_realize_make_room_for_title_bar(GtkWidget* widget, gpointer) {
    guarded("making room for the title bar", [&] {
        GtkWindow* window = GTK_WINDOW(widget);
        int width = 0;
        int height = 0;
        gtk_window_get_default_size(window, &width, &height);
        if (width <= 0 || height <= 0) {
            return;
        }
        GtkWidget* content = gtk_window_get_child(window);
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
             child = gtk_widget_get_next_sibling(child)) {
            if (child != content && gtk_widget_get_visible(child)) {
                height += bar_height(child, width);
            }
        }
        gtk_window_set_default_size(window, width, height);
    });
}

// The engine's settings for a window on one portal, before its first load.
void configure_engine(WebKitWebView* view, const Settings& settings, bool draw_on_cpu) {
    // One site's pages rather than the web at large: WebKit's cache model for browsing
    // documents keeps the back/forward cache and a disk cache (at most 75 MB rather than 500),
    // and holds less decoded data of resources that no page uses.
    webkit_web_context_set_cache_model(webkit_web_view_get_context(view),
                                       WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    if (draw_on_cpu) {
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    if (settings.mock_capture_devices) {
        webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(view), TRUE);
    }
    // Video consultations: peer connections (RTCPeerConnection) where the engine is built with
    // WebRTC. Debian 12's WebKitGTK is not; the setting changes nothing there.
    webkit_settings_set_enable_webrtc(webkit_web_view_get_settings(view), TRUE);
}

}  // namespace

// The window's features that are built on its finished layout, in the order they are built
// (and, in reverse, torn down). A feature joins as one member here and one file in features/.
struct ShellWindow::Features {
    Features(WindowParts& parts, PageLoads& loads, Downloads& downloads,
             SitePermissionStore& site_permissions, PageOrigins& page_origins,
             std::function<void()> close_window)
        : closing(parts, std::move(close_window)),
          commands(parts),
          recovery(parts, loads),
          progress(parts),
          page_controls(parts),
          zoom(parts),
          find_bar(parts),
          printing(parts),
          host_bar(parts, loads),
          context_menu(parts, loads, downloads),
          page_menus(parts),
          site_permissions(parts, site_permissions, page_origins),
          notifications(parts, site_permissions),
          show_downloads(parts, downloads.notices()),
          spelling(parts),
          help(parts, loads),
          focus_regions(parts),
          http_sign_in(parts),
          uploads(parts) {}

    WindowClosing closing;
    WindowCommands commands;
    LoadRecovery recovery;
    LoadProgress progress;
    PageControls page_controls;
    ZoomControl zoom;
    FindBar find_bar;
    Printing printing;
    OtherHostBar host_bar;
    PageContextMenu context_menu;
    PageMenus page_menus;
    PermissionPrompts site_permissions;
    Notifications notifications;
    ShowDownloads show_downloads;
    SpellChecking spelling;
    HelpCommands help;
    FocusRegions focus_regions;
    HttpSignIn http_sign_in;
    Uploads uploads;
};

std::shared_ptr<ShellWindow> ShellWindow::create(WindowServices services,
                                                 WindowDescription description,
                                                 const std::vector<PageScript>& facility_scripts) {
    std::shared_ptr<ShellWindow> window(new ShellWindow(std::move(services), description.label));
    window->build(std::move(description), facility_scripts);
    return window;
}

ShellWindow::ShellWindow(WindowServices services, std::string label)
    : services_(std::move(services)), label_(std::move(label)) {}

// The features go first (their connections with them), then the widgets.
ShellWindow::~ShellWindow() = default;

void ShellWindow::build(WindowDescription description,
                        const std::vector<PageScript>& facility_scripts) {
    const Settings& settings = services_.settings;
    const auto* portal = std::get_if<url::Url>(&settings.portal_url);

    GObjectPtr<WebKitUserContentManager> content = adopt_object(webkit_user_content_manager_new());
    for (const PageScript& script : description.page_scripts) {
        add_page_script(content.get(), script.source, script.main_frame_only, nullptr);
    }
    for (const PageScript& script : facility_scripts) {
        add_page_script(content.get(), script.source, script.main_frame_only, nullptr);
    }
    // The desktop notifications' way of telling the page that one could not be shown.
    add_page_script(content.get(), features::notification_errors_script(), true, nullptr);
    // The bridge's message handler is registered on the content manager before a page can
    // run; it reaches the view once the view exists.
    bridge_ = services_.make_bridge(label_, content.get());
    page_origins_ = std::make_unique<PageOrigins>(content.get());

    view_ = ref_object(
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content.get(),
                                     "network-session", services_.network_session, nullptr)));
    startup_step("web view created");
    configure_engine(view_.get(), settings, services_.draws_on_cpu);
    bridge_->attach(weak_from_this(), view_.get());
    page_origins_->attach(view_.get());

    window_ = ref_object(new_window_with_focus_exit());
    actions_ = adopt_object(g_simple_action_group_new());
    parts_ = std::make_unique<WindowParts>(WindowParts{
        window_.get(), view_.get(), nullptr, nullptr, nullptr, G_ACTION_MAP(actions_.get()),
        settings, portal != nullptr ? portal->origin() : description.start_address.origin(),
        std::string(description.start_address.href()), services_.state_folder, services_.website});

    // What decides on navigations is in place before the first one.
    downloads_ = std::make_unique<Downloads>(*parts_, navigation_facts_, services_.user_umask);
    navigation_ = std::make_unique<Navigation>(*parts_, navigation_facts_, *downloads_,
                                               std::move(description.navigation_hook),
                                               std::move(description.new_window_hook));
    // The first load starts the web and network processes: it goes first, and the window is
    // built while they start.
    navigation_->load(std::string(description.start_address.href()));
    startup_step("first load requested");

    GtkWindow* window = window_.get();
    GtkWidget* view = GTK_WIDGET(view_.get());
    // The title is the description's and stays so: page titles are not connected to it.
    gtk_window_set_title(window, description.title.c_str());

    // The menu bar, then the bars that push the page down, then the page under its overlay.
    GtkWidget* menu_bar = gtk_popover_menu_bar_new_from_model(services_.menu_model);
    parts_->menu_bar = GTK_POPOVER_MENU_BAR(menu_bar);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(box), menu_bar);
    parts_->bars = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(parts_->bars));
    parts_->overlay = GTK_OVERLAY(gtk_overlay_new());
    gtk_widget_set_hexpand(view, TRUE);
    gtk_widget_set_vexpand(view, TRUE);
    gtk_overlay_set_child(parts_->overlay, view);
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(parts_->overlay));
    gtk_window_set_child(window, box);

    if (description.min_inner_size) {
        gtk_widget_set_size_request(view, description.min_inner_size->width,
                                    description.min_inner_size->height);
    }
    if (description.inner_size) {
        const int width = description.inner_size->width;
        gtk_window_set_default_size(window, width,
                                    description.inner_size->height + bar_height(menu_bar, width));
        connections_.connect(window, "realize", G_CALLBACK(on_realize_make_room_for_title_bar),
                             nullptr, true);
    }
    gtk_widget_insert_action_group(GTK_WIDGET(window), "win", G_ACTION_GROUP(actions_.get()));

    features_ =
        std::make_unique<Features>(*parts_, *navigation_, *downloads_, services_.site_permissions,
                                   *page_origins_, [this] { close(); });

    connections_.connect(view_.get(), "load-changed", G_CALLBACK(&ShellWindow::on_load_changed),
                         this);
}

PageMenus& ShellWindow::page_menus() const {
    return features_->page_menus;
}

void ShellWindow::close() {
    // Once the handler that decided it has returned: it belongs to a feature of this window.
    soon([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // The application lets go of the window object; its features end while the widgets
        // are whole. Then the GtkWindow goes, which GTK finalises once nothing holds it.
        GObjectPtr<GtkWindow> window = ref_object(self->window_.get());
        self->services_.closed(self.get());
        self.reset();
        gtk_window_destroy(window.get());
    });
}

Status ShellWindow::navigate(const url::Url& target) {
    if (!on_event_loop_thread()) {
        return Error{"the web view can only be navigated from the event-loop thread"};
    }
    const std::string href(target.href());
    // The program's own loads carry what the system handed it in their address: the sign-in
    // callback's code and tokens. The request asks that no cache keep its answer, so the
    // address stays out of the engine's disk cache whatever the portal's headers.
    GObjectPtr<WebKitURIRequest> request = adopt_object(webkit_uri_request_new(href.c_str()));
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request.get())) {
        soup_message_headers_replace(headers, "Cache-Control", "no-store");
    }
    navigation_->load(request.get());
    return {};
}

Status ShellWindow::restore() {
    if (toplevel_state(window_.get()) & GDK_TOPLEVEL_STATE_MINIMIZED) {
        gtk_window_unminimize(window_.get());
    }
    return {};
}

Status ShellWindow::show() {
    gtk_window_present(window_.get());
    return {};
}

void ShellWindow::present() {
    (void)restore();
    gtk_window_present(window_.get());
}

void ShellWindow::present_on_next_load() {
    // Long enough for the page to hear of the choice and act on it on a busy machine; short
    // enough that a load much later, of the page's own accord, does not raise the window.
    constexpr gint64 kWithin = 10 * G_USEC_PER_SEC;
    present_on_load_until_ = g_get_monotonic_time() + kWithin;
}

void ShellWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    guarded("bringing the window forward", [&] {
        auto* window = static_cast<ShellWindow*>(self);
        if (event != WEBKIT_LOAD_STARTED || window->present_on_load_until_ == 0) {
            return;
        }
        if (g_get_monotonic_time() <= window->present_on_load_until_) {
            window->present();
        }
        window->present_on_load_until_ = 0;
    });
}

Status ShellWindow::focus() {
    GtkWindow* window = window_.get();
    if (!gtk_widget_get_visible(GTK_WIDGET(window)) ||
        (toplevel_state(window) & GDK_TOPLEVEL_STATE_MINIMIZED)) {
        return {};
    }
    gtk_window_present(window);
    gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
    return {};
}

std::unique_ptr<Window> make_window_handle(std::weak_ptr<ShellWindow> window) {
    return std::make_unique<WindowHandle>(std::move(window));
}

}  // namespace keluna::shell::gtk
