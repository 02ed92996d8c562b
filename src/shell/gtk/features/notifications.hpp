// The page's notifications on the desktop: the web view's notifications go to the desktop's
// notification service (org.freedesktop.Notifications on the session bus) with the
// application's name and icon and bounded text; a tag replaces, the page's close() removes, a
// click raises the window and reaches the page's onclick, a close on the desktop closes the
// page's notification. At most a few of the page's are on the desktop at once, and at most a
// few a minute (the rest are dropped, with one line for a run of them); they leave the desktop
// with the page's document, and a click on one whose page is gone only raises the window.
// Without a service the page's notification gets its "error" event, with one line on standard
// error.
//
// The shell calls the service itself rather than leaving it to the engine, which passes the
// page's text on uncut and gives up for good after its first failed call.
#pragma once

#include <gio/gio.h>
#include <webkit/webkit.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/features/notifications.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/glib/signal.hpp"
#include "shell/settings.hpp"

namespace keluna::shell::gtk {

struct WindowParts;
class SitePermissionStore;

class Notifications {
public:
    Notifications(WindowParts& parts, SitePermissionStore& store);
    ~Notifications();
    Notifications(const Notifications&) = delete;
    Notifications& operator=(const Notifications&) = delete;

private:
    struct Shown {
        GObjectPtr<WebKitNotification> notification;
        Connections connections;
    };
    enum class Service { unknown, asking, known };

    void show(WebKitNotification* notification);
    // The page's document went: its notifications leave the desktop.
    void page_gone();
    // Notifications were taken back: the page is told "denied" (the engine's web process
    // keeps the "granted" it was told), now and in the pages that load later.
    void withdraw();
    void notify(std::uint64_t page_id, std::uint32_t replaces_id);
    void close_on_desktop(std::uint32_t desktop_id);
    // The page's notification could not be shown: "error" in the page, and it is let go.
    // `why` is told on standard error unless a failure was told since the last success.
    void fail(std::uint64_t page_id, const std::optional<std::string>& why);
    // Lets go of a page notification, closing it in the page (which then hears "close").
    void close_in_page(std::uint64_t page_id);
    void closed_by_page(std::uint64_t page_id);
    void end_page_closes();
    void raise_window(std::uint32_t desktop_id);
    GDBusConnection* bus();

    static gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification,
                                         gpointer self);
    static void on_closed(WebKitNotification* notification, gpointer self);
    static void on_capabilities(GObject* bus, GAsyncResult* result, gpointer self);
    static void on_notified(GObject* bus, GAsyncResult* result, gpointer call);
    static void on_signal(GDBusConnection* bus, const char* sender, const char* path,
                          const char* interface, const char* signal, GVariant* parameters,
                          gpointer self);
    static gboolean on_page_closes(gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_web_process_terminated(WebKitWebView* view,
                                          WebKitWebProcessTerminationReason reason, gpointer self);

    GtkWindow* window_;    // the window's, which outlives its features
    WebKitWebView* view_;  // likewise
    SitePermissionStore& store_;
    std::string product_name_;
    std::string application_id_;
    std::optional<WindowIcon> icon_;  // the pixels the program carries
    features::NotificationTracker tracker_;
    features::NotificationRate rate_;
    std::size_t listening_ = 0;
    bool withdrawn_ = false;
    std::map<std::uint64_t, Shown> shown_;  // by the engine's id
    // Waiting for the service's capabilities, which say how to write the body: page ids with
    // the desktop id each replaces.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> waiting_;
    Service service_ = Service::unknown;
    bool body_markup_ = false;
    bool failure_told_ = false;  // one line for a run of failures, not one per notification
    // The page's closes, carried out once the engine's show of a replacement with the same tag
    // (which closes the one it replaces first) has had its chance to take over its desktop id.
    std::vector<std::uint64_t> page_closes_;
    guint page_closes_source_ = 0;
    // The token the service gave with a click (ActivationToken), for the window to take the
    // focus where the compositor asks for one: the desktop id and the token.
    std::optional<std::pair<std::uint32_t, std::string>> activation_token_;
    GObjectPtr<GDBusConnection> bus_;
    guint subscription_ = 0;
    // Cancelled with the feature: a late answer of the service finds nothing to act on.
    GObjectPtr<GCancellable> cancel_;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
