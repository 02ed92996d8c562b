// A tray icon on the desktop: a StatusNotifierItem with its menu as DBusMenu, on a session bus
// connection of its own under a well-known name of its own, registered with the desktop's
// StatusNotifierWatcher. Panels notice an item leave only by its name going away, so each icon
// has its name, and gives it up when it is hidden or withdrawn.
//
// Everything happens without waiting: the connection, the name and the registration come when
// the bus answers. Without a watcher the item waits, and registers when one appears. When its
// connection closes (the bus went, or dropped it), the item says it is not shown, connects
// again after a while, and registers once it is back.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "shell/bridge/presenter.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/tray/dbus_menu.hpp"

namespace keluna::shell::gtk::tray {

struct ItemSetup {
    std::string bus_name;   // org.kde.StatusNotifierItem-<pid>-<number>, unique in the session
    std::string icon_name;  // the icon theme's name for the application: shown without an image
    std::function<void(bridge::menus::StandardRole)> run_standard;
};

class StatusNotifierItem final : public bridge::TrayPublication {
public:
    StatusNotifierItem(const bridge::TrayView& view, bridge::TrayCallbacks callbacks,
                       ItemSetup setup);
    ~StatusNotifierItem() override;
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    void update(const bridge::TrayView& view) override;
    [[nodiscard]] bool shown() const override;

private:
    void connect();
    void start(GDBusConnection* connection);
    // Ends what the connection carried; the connection itself is closed, or about to be.
    void leave_bus();
    void connect_later();
    void keep_pixmap();
    void own_name();
    void give_up_name();
    void register_with_watcher();
    void registered(GVariant* reply);
    void ask_for_host();
    void host_answered(GVariant* reply);
    void emit(const char* signal);

    // Calls the watcher; `answered` hears the reply (null when the call failed), unless the item
    // has gone by then.
    struct WatcherCall;
    void call_watcher(const char* interface, const char* method, GVariant* parameters,
                      const GVariantType* reply_type,
                      void (StatusNotifierItem::*answered)(GVariant* reply));
    static void on_watcher_answer(GObject* source, GAsyncResult* result, gpointer data);

    static void on_connected(GObject* source, GAsyncResult* result, gpointer self);
    static void on_closed(GDBusConnection* connection, gboolean remote_peer_vanished, GError* error,
                          gpointer self);
    static void on_name_acquired(GDBusConnection* connection, const gchar* name, gpointer self);
    static void on_name_lost(GDBusConnection* connection, const gchar* name, gpointer self);
    static void on_watcher_appeared(GDBusConnection* connection, const gchar* name,
                                    const gchar* owner, gpointer self);
    static void on_watcher_vanished(GDBusConnection* connection, const gchar* name, gpointer self);
    static void on_watcher_signal(GDBusConnection* connection, const gchar* sender,
                                  const gchar* path, const gchar* interface, const gchar* signal,
                                  GVariant* parameters, gpointer self);
    static void on_method_call(GDBusConnection* connection, const gchar* sender, const gchar* path,
                               const gchar* interface, const gchar* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* on_get_property(GDBusConnection* connection, const gchar* sender,
                                     const gchar* path, const gchar* interface,
                                     const gchar* property, GError** error, gpointer self);

    bridge::TrayView view_;
    bridge::TrayCallbacks callbacks_;
    ItemSetup setup_;
    DbusMenu menu_;
    // Ends the connecting under way when the item goes: its callback then touches nothing.
    GObjectPtr<GCancellable> cancel_;
    GObjectPtr<GDBusConnection> connection_;
    // Ends the calls under way on the connection when it or the item goes.
    GObjectPtr<GCancellable> calls_;
    gulong closed_handler_ = 0;
    guint reconnect_source_ = 0;
    unsigned reconnects_ = 0;  // in a row: each waits longer, up to a minute
    // The icon's pixels as the panel takes them, made once for each image the page gives.
    std::shared_ptr<const bridge::Image> pixmap_image_;
    GBytes* pixmap_ = nullptr;
    GDBusNodeInfo* info_ = nullptr;
    guint registration_ = 0;
    guint name_owner_ = 0;
    guint watcher_watch_ = 0;
    guint watcher_signals_ = 0;
    bool name_owned_ = false;
    bool watcher_present_ = false;
    bool registered_ = false;
    bool host_ = false;
};

}  // namespace keluna::shell::gtk::tray
