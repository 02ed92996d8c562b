// The window with its web view: size limits in logical units, page scripts for the main frame,
// and the program's navigation and new-window hooks on WebKit's decisions.
#include <string>

#include "shell/gtk/guard.hpp"
#include "shell/gtk/internal.hpp"
#include "shell/gtk/renderer.hpp"

namespace keluna::shell::gtk {
namespace {

bool on_event_loop_thread() {
    return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

gboolean decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       WindowRecord* record) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    if (!record->navigation_hook) {
        return FALSE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A target that does not parse proceeds without the hook.
    auto target = url::parse(uri != nullptr ? uri : "");
    if (!target) {
        return FALSE;
    }
    NavigationFacts::Facts facts = record->navigation_facts->facts_of(action);
    const NavigationRequest request{*target,
                                    webkit_navigation_action_is_user_gesture(action) != FALSE,
                                    webkit_navigation_action_is_redirect(action) != FALSE,
                                    facts.frame,
                                    facts.started_by,
                                    std::move(facts.starter_origin)};
    if (record->navigation_hook(request)) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer record) {
    return guarded("deciding on a navigation", FALSE, [&] {
        return decide_policy(decision, type, static_cast<WindowRecord*>(record));
    });
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer record_pointer) {
    guarded("handling a new-window request", [&] {
        auto* record = static_cast<WindowRecord*>(record_pointer);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        auto target = url::parse(uri != nullptr ? uri : "");
        if (!target || !record->new_window_hook) {
            return;
        }
        // The shell opens no window of its own here, so an answer to allow one also ends with
        // no window; the program always denies.
        (void)record->new_window_hook(std::move(*target));
    });
    // No view: the window is denied and window.open gives null.
    return nullptr;
}

void on_window_destroy(GtkWidget*, gpointer record_pointer) {
    guarded("closing a window", [&] {
        auto* record = static_cast<WindowRecord*>(record_pointer);
        g_signal_handlers_disconnect_by_data(record->view.get(), record);
        g_signal_handlers_disconnect_by_data(record->window.get(), record);
        record->app->forget_window(record);  // may free the record
    });
}

class WindowHandle final : public Window {
public:
    explicit WindowHandle(std::weak_ptr<WindowRecord> record) : record_(std::move(record)) {}

    std::string label() const override {
        auto record = record_.lock();
        return record ? record->label : std::string();
    }

    Status navigate(const url::Url& target) override {
        auto record = live();
        if (!record) {
            return gone();
        }
        if (!on_event_loop_thread()) {
            return Error{"the web view can only be navigated from the event-loop thread"};
        }
        const std::string href(target.href());
        record->navigation_facts->expect_program_load(href);
        // The program's own loads carry what the system handed it in their address: the
        // sign-in callback's code and tokens. The request asks that no cache keep its answer,
        // so the address stays out of the engine's disk cache whatever the portal's headers.
        GObjectPtr<WebKitURIRequest> request = adopt_object(webkit_uri_request_new(href.c_str()));
        if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request.get())) {
            soup_message_headers_replace(headers, "Cache-Control", "no-store");
        }
        webkit_web_view_load_request(record->view.get(), request.get());
        return {};
    }

    Status restore() override {
        auto record = live();
        if (!record) {
            return gone();
        }
        if (toplevel_state(record->window.get()) & GDK_TOPLEVEL_STATE_MINIMIZED) {
            gtk_window_unminimize(record->window.get());
        }
        return {};
    }

    Status show() override {
        auto record = live();
        if (!record) {
            return gone();
        }
        gtk_window_present(record->window.get());
        return {};
    }

    Status focus() override {
        auto record = live();
        if (!record) {
            return gone();
        }
        GtkWindow* window = record->window.get();
        if (!gtk_widget_get_visible(GTK_WIDGET(window)) ||
            (toplevel_state(window) & GDK_TOPLEVEL_STATE_MINIMIZED)) {
            return {};
        }
        gtk_window_present(window);
        gtk_widget_grab_focus(GTK_WIDGET(record->view.get()));
        return {};
    }

private:
    std::shared_ptr<WindowRecord> live() const { return record_.lock(); }
    static Status gone() { return Error{"the window has been closed"}; }

    std::weak_ptr<WindowRecord> record_;
};

// The natural height of a bar (the menu bar, a title bar) at `width`, so that the content
// area beside it gets exactly the requested size.
int menu_bar_height(GtkWidget* menu_bar, int width) {
    int minimum = 0;
    int natural = 0;
    gtk_widget_measure(menu_bar, GTK_ORIENTATION_VERTICAL, width, &minimum, &natural, nullptr,
                       nullptr);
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
                height += menu_bar_height(child, width);
            }
        }
        gtk_window_set_default_size(window, width, height);
    });
}

// The engine's settings for a window on one portal, before its first load.
void configure_engine(WebKitWebView* view) {
    // One site's pages rather than the web at large: WebKit's cache model for browsing
    // documents keeps the back/forward cache and a disk cache (at most 75 MB rather than 500),
    // and holds less decoded data of resources that no page uses.
    webkit_web_context_set_cache_model(webkit_web_view_get_context(view),
                                       WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    if (draw_on_cpu(gtk_widget_get_display(GTK_WIDGET(view)))) {
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
}

}  // namespace

void add_page_script(WebKitUserContentManager* content, const std::string& source,
                     bool main_frame_only, const char* world) {
    const auto frames = main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                        : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
    g_autoptr(WebKitUserScript) script =
        world != nullptr
            ? webkit_user_script_new_for_world(source.c_str(), frames,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), frames,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
}

std::string origin_of(const char* uri) {
    auto parsed = url::parse(uri != nullptr ? uri : "");
    return parsed ? parsed->origin() : std::string("null");
}

GdkToplevelState toplevel_state(GtkWindow* window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (surface == nullptr || !GDK_IS_TOPLEVEL(surface)) {
        return static_cast<GdkToplevelState>(0);
    }
    return gdk_toplevel_get_state(GDK_TOPLEVEL(surface));
}

Result<std::shared_ptr<WindowRecord>> create_window(
    ShellApp& app, WindowDescription description, const std::vector<PageScript>& facility_scripts) {
    auto record = std::make_shared<WindowRecord>();
    record->app = &app;
    record->label = description.label;
    record->navigation_hook = std::move(description.navigation_hook);
    record->new_window_hook = std::move(description.new_window_hook);
    const auto* portal = std::get_if<url::Url>(&app.settings().portal_url);
    record->home_origin = portal != nullptr ? portal->origin() : description.start_address.origin();
    record->home_address = std::string(description.start_address.href());

    GObjectPtr<WebKitUserContentManager> content = adopt_object(webkit_user_content_manager_new());
    for (const PageScript& script : description.page_scripts) {
        add_page_script(content.get(), script.source, script.main_frame_only, nullptr);
    }
    for (const PageScript& script : facility_scripts) {
        add_page_script(content.get(), script.source, script.main_frame_only, nullptr);
    }
    attach_bridge(app, *record, content.get());

    record->view = ref_object(
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content.get(),
                                     "network-session", app.network_session(), nullptr)));
    configure_engine(record->view.get());
    attach_downloads(app, *record);
    g_signal_connect(record->view.get(), "decide-policy", G_CALLBACK(on_decide_policy),
                     record.get());
    g_signal_connect(record->view.get(), "create", G_CALLBACK(on_create), record.get());
    record->navigation_facts = std::make_unique<NavigationFacts>(record->view.get());
    // The first load starts the web and network processes: it goes first, and the window is
    // built while they start.
    const std::string start(description.start_address.href());
    record->navigation_facts->expect_program_load(start);
    webkit_web_view_load_uri(record->view.get(), start.c_str());

    record->window = ref_object(GTK_WINDOW(gtk_window_new()));
    GtkWindow* window = record->window.get();
    GtkWidget* view = GTK_WIDGET(record->view.get());

    // The title is the description's and stays so: page titles are not connected to it.
    gtk_window_set_title(window, description.title.c_str());

    // The menu bar, then the bars that push the page down, then the page under its overlay.
    GtkWidget* menu_bar = gtk_popover_menu_bar_new_from_model(app.menu_model());
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(box), menu_bar);
    record->bars = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(record->bars));
    record->overlay = GTK_OVERLAY(gtk_overlay_new());
    gtk_widget_set_hexpand(view, TRUE);
    gtk_widget_set_vexpand(view, TRUE);
    gtk_overlay_set_child(record->overlay, view);
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(record->overlay));
    gtk_window_set_child(window, box);

    if (description.min_inner_size) {
        gtk_widget_set_size_request(view, description.min_inner_size->width,
                                    description.min_inner_size->height);
    }
    if (description.inner_size) {
        const int width = description.inner_size->width;
        gtk_window_set_default_size(
            window, width, description.inner_size->height + menu_bar_height(menu_bar, width));
        g_signal_connect_after(window, "realize", G_CALLBACK(on_realize_make_room_for_title_bar),
                               nullptr);
    }

    record->actions = adopt_object(g_simple_action_group_new());
    gtk_widget_insert_action_group(GTK_WIDGET(window), "win",
                                   G_ACTION_GROUP(record->actions.get()));
    install_window_actions(*record);
    attach_load_recovery(*record, app.settings());
    attach_load_progress(*record);
    attach_page_controls(*record);
    attach_zoom(*record, app.settings());
    attach_find_bar(*record);
    attach_printing(*record);
    attach_other_host_bar(*record);

    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), record.get());
    return record;
}

std::unique_ptr<Window> make_window_handle(std::weak_ptr<WindowRecord> record) {
    return std::make_unique<WindowHandle>(std::move(record));
}

}  // namespace keluna::shell::gtk
