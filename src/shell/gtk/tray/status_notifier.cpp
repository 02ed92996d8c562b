/*
 * Publishes one tray icon over D-Bus and keeps its state in step with the bus, the watcher and the
 * view it was last given. Control runs through callbacks: connect() leads to on_connected() and
 * start(), which exports the item and its menu, asks for the name and watches for the watcher.
 * Registration goes out once both the name and the watcher are there, and its answer leads to the
 * question whether a host is present. Panels then read properties straight from view_, so update()
 * replaces view_ first and emits change signals after. leave_bus() undoes what start() set up, and
 * both the destructor and a lost connection go through it.
 */
#include "shell/gtk/tray/status_notifier.hpp"

#include <memory>

#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/glib/soon.hpp"
#include "shell/gtk/images/images.hpp"
#include "shell/text/markup.hpp"
#include "shell/text/output.hpp"

namespace keluna::shell::gtk::tray {
namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
// Used twice, and both must agree: menu_.serve() exports the menu at this path, and the Menu
// property tells panels to look for it there.
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// GDBus checks incoming calls against this description before they reach the handlers, so a
// property added here needs a branch in on_get_property(), and the argument types given here are
// the ones on_method_call() unpacks.
constexpr const char* kInterfaceXml = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/>
      <arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus">
      <arg name="status" type="s"/>
    </signal>
  </interface>
</node>)xml";

// False for a null error too, so callers can ask right after a finish call without first testing
// whether it failed.
bool cancelled(const GError* error) {
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// The element type has to be spelled out, because GVariant cannot infer it from an array without
// children. The result is floating: whoever puts it in a container or returns it hands over its
// ownership.
GVariant* no_pixmaps() {
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// The icon's pixmaps: the one image the page gave, as panels take it. A template's colours are
// sent as they are: the item's interface has no way to mark an icon as a shape.
GVariant* pixmaps_of(const std::shared_ptr<const bridge::Image>& image, GBytes* argb) {
    if (!image || argb == nullptr) {
        return no_pixmaps();
    }
    // The "@ay" takes a ready-made variant, which refers to the GBytes rather than copying the
    // pixels. The item can therefore drop its own reference in keep_pixmap() while a reply that
    // uses the old pixels is still on its way.
    GVariant* pixmap = g_variant_new(
        "(ii@ay)", static_cast<gint32>(image->width), static_cast<gint32>(image->height),
        g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, argb, TRUE));
    // The array takes over the floating pixmap, so nothing is left to unref here.
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &pixmap, 1);
}

// How long the item waits before it connects again: 1 s, doubling, at most a minute.
guint reconnect_delay(unsigned attempt) {
    // Attempts 0 to 5 wait 1, 2, 4, 8, 16 and 32 seconds. Attempt 6 would give 64, so from there
    // on it is 60, and the test also keeps the shift within the width of the type however long the
    // bus stays away.
    return attempt >= 6 ? 60 : 1u << attempt;
}

// Both halves are needed: with menu_on_left_click set but no menu, the panel is told to send
// Activate as usual. Adding or removing the menu can thus change the answer although the flag
// stays the same, which is why update() compares this result and not the flag.
bool item_is_menu(const bridge::TrayView& view) {
    return view.menu_on_left_click && view.menu.has_value();
}

}  // namespace

// menu_ is built from callbacks_ and setup_, so those members must stay declared before it. The
// body fills the menu and the pixels before connecting, so that both are ready by the time the
// item is exported.
StatusNotifierItem::StatusNotifierItem(const bridge::TrayView& view,
                                       bridge::TrayCallbacks callbacks, ItemSetup setup)
    : view_(view),
      callbacks_(std::move(callbacks)),
      setup_(std::move(setup)),
      menu_({callbacks_.chosen, setup_.run_standard}),
      cancel_(adopt_object(g_cancellable_new())) {
    menu_.show(view_.menu);
    keep_pixmap();
    connect();
}

// Compares the shared pointer, not the pixels: a view that carries the same image object costs
// nothing, while an equal image in a new object is converted again. Holding pixmap_image_ also
// keeps that object alive, so its address cannot be reused by a different image and mistaken for
// it.
void StatusNotifierItem::keep_pixmap() {
    if (view_.icon == pixmap_image_) {
        return;
    }
    if (pixmap_ != nullptr) {
        g_bytes_unref(std::exchange(pixmap_, nullptr));
    }
    pixmap_image_ = view_.icon;
    if (pixmap_image_) {
        std::vector<std::uint8_t> argb = argb_of(*pixmap_image_);
        // g_bytes_new() copies, so the vector may end with this block.
        pixmap_ = g_bytes_new(argb.data(), argb.size());
    }
}

void StatusNotifierItem::connect() {
    g_autoptr(GError) error = nullptr;
    g_autofree gchar* address =
        g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address == nullptr) {
        text::write_shell_line(std::string("a tray icon cannot reach the session bus: ") +
                               (error != nullptr ? error->message : "no address"));
        return;
    }
    // A connection of its own: the item's objects have the paths panels look for, and its name
    // goes with it.
    g_dbus_connection_new_for_address(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancel_.get(), &StatusNotifierItem::on_connected, this);
}

// Cancelling comes first, so that a connection attempt still under way ends as cancelled and its
// callback leaves the item alone. The timer holds a plain pointer to the item as well and has to
// be removed for the same reason.
StatusNotifierItem::~StatusNotifierItem() {
    g_cancellable_cancel(cancel_.get());
    if (reconnect_source_ != 0) {
        g_source_remove(reconnect_source_);
    }
    GObjectPtr<GDBusConnection> connection = std::move(connection_);
    if (connection) {
        // leave_bus() works through connection_ and resets it at the end. The local reference
        // keeps the connection alive beyond that, so that it can still be closed.
        connection_ = ref_object(connection.get());
        leave_bus();
        // The bus drops the item's names with its connection: panels see it leave at once.
        g_dbus_connection_close(connection.get(), nullptr, nullptr, nullptr);
    }
    if (pixmap_ != nullptr) {
        g_bytes_unref(pixmap_);
    }
    if (info_ != nullptr) {
        g_dbus_node_info_unref(info_);
    }
}

void StatusNotifierItem::on_connected(GObject*, GAsyncResult* result, gpointer self) {
    g_autoptr(GError) error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, &error);
    // Must come before anything that uses self: cancel_ is cancelled only by the destructor, so
    // this error means the pointer no longer leads to an item.
    if (cancelled(error)) {
        return;  // the item has gone
    }
    guarded("publishing a tray icon", [&] {
        auto* item = static_cast<StatusNotifierItem*>(self);
        if (connection == nullptr) {
            // Said once, when the first try fails; the item keeps trying, quietly.
            if (item->reconnects_ == 0) {
                text::write_shell_line(std::string("a tray icon cannot reach the session bus: ") +
                                       error->message);
            }
            // Raises reconnects_, which is also what silences the message above on later failures:
            // the first failure finds 0 and is reported, the next finds 1 and is not.
            item->connect_later();
            return;
        }
        item->start(connection);
    });
}

void StatusNotifierItem::start(GDBusConnection* connection) {
    // Takes over the reference that the finish call returned.
    connection_ = adopt_object(connection);
    // A new one for each connection, because leave_bus() cancels the old one and a cancelled
    // GCancellable would end every later call at once.
    calls_ = adopt_object(g_cancellable_new());
    // A connection that worked ends the row of failures, so the next loss starts again with a wait
    // of 1 second.
    reconnects_ = 0;
    // The connection ends by itself when the bus goes or drops it; the process stays.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    closed_handler_ =
        g_signal_connect(connection, "closed", G_CALLBACK(&StatusNotifierItem::on_closed), this);
    static const GDBusInterfaceVTable vtable{
        &StatusNotifierItem::on_method_call, &StatusNotifierItem::on_get_property, nullptr, {}};
    // Parsed on the first connection and kept for later ones; the destructor frees it.
    if (info_ == nullptr) {
        info_ = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
    }
    // If the description could not be parsed, registration_ stays 0 and the test below reports it
    // together with a failed registration.
    if (info_ != nullptr) {
        registration_ = g_dbus_connection_register_object(
            connection, kItemPath, info_->interfaces[0], &vtable, this, nullptr, nullptr);
    }
    if (registration_ == 0 || !menu_.serve(connection, kMenuPath)) {
        text::write_shell_line("a tray icon could not be put on the session bus");
        return;
    }
    // The name is asked for only after the item and menu objects are in place, so whoever looks up
    // the name finds them there. A hidden item stays connected without a name, and update() asks
    // for it when the item is to be seen.
    if (view_.visible) {
        own_name();
    }
    // GDBus calls one of the two handlers soon after this even if nothing changes, so a watcher
    // that was already running is noticed too.
    watcher_watch_ =
        g_bus_watch_name_on_connection(connection, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       &StatusNotifierItem::on_watcher_appeared,
                                       &StatusNotifierItem::on_watcher_vanished, this, nullptr);
}

// Needs connection_ to be set, since the steps below work through it, and therefore resets it
// last. Each id goes back to 0 as its subscription ends, because later code reads 0 as "not
// there": a watcher_signals_ left over, for instance, would keep on_watcher_appeared() from
// subscribing on the next connection.
void StatusNotifierItem::leave_bus() {
    // Calls to the watcher that are still under way now finish as cancelled, and
    // on_watcher_answer() drops them. Otherwise an answer from the old connection could set
    // registered_ or host_ after they were cleared.
    if (calls_) {
        g_cancellable_cancel(calls_.get());
    }
    if (closed_handler_ != 0) {
        g_signal_handler_disconnect(connection_.get(), closed_handler_);
        closed_handler_ = 0;
    }
    if (watcher_signals_ != 0) {
        g_dbus_connection_signal_unsubscribe(connection_.get(), watcher_signals_);
        watcher_signals_ = 0;
    }
    if (watcher_watch_ != 0) {
        g_bus_unwatch_name(watcher_watch_);
        watcher_watch_ = 0;
    }
    give_up_name();
    menu_.withdraw();
    if (registration_ != 0) {
        g_dbus_connection_unregister_object(connection_.get(), registration_);
        registration_ = 0;
    }
    connection_.reset();
    watcher_present_ = false;
    host_ = false;
}

// Not reached when the item closes the connection itself, because leave_bus() disconnects this
// handler before the destructor closes it.
void StatusNotifierItem::on_closed(GDBusConnection*, gboolean, GError*, gpointer self) {
    guarded("publishing a tray icon", [&] {
        auto* item = static_cast<StatusNotifierItem*>(self);
        text::write_shell_line(
            "a tray icon lost its connection to the session bus; it comes back with the bus");
        item->leave_bus();
        item->connect_later();
    });
}

// At most one timer runs at a time. After a lost connection reconnects_ is 0, so the first try
// comes after 1 second; if that fails, on_connected() comes back here with 1 and the next wait is
// 2 seconds.
void StatusNotifierItem::connect_later() {
    if (reconnect_source_ != 0) {
        return;
    }
    reconnect_source_ = g_timeout_add_seconds(
        reconnect_delay(reconnects_++),
        [](gpointer self) -> gboolean {
            guarded("publishing a tray icon", [&] {
                auto* item = static_cast<StatusNotifierItem*>(self);
                // Cleared before connecting, since this source ends when the callback returns. A
                // stale id would make connect_later() refuse the next timer and have the
                // destructor remove a source that no longer exists.
                item->reconnect_source_ = 0;
                item->connect();
            });
            return G_SOURCE_REMOVE;
        },
        this);
}

// Does nothing while there is no connection or the name has already been asked for, so start() and
// update() may both call it. Without a connection nothing is lost, as start() looks at
// view_.visible again.
void StatusNotifierItem::own_name() {
    if (!connection_ || name_owner_ != 0) {
        return;
    }
    // With DO_NOT_QUEUE, a name held by someone else is reported through on_name_lost() at once,
    // instead of the item waiting in line for it.
    name_owner_ = g_bus_own_name_on_connection(
        connection_.get(), setup_.bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
        &StatusNotifierItem::on_name_acquired, &StatusNotifierItem::on_name_lost, this, nullptr);
}

// The flags are cleared here, so shown() turns false right away and does not depend on
// on_name_lost() being called.
void StatusNotifierItem::give_up_name() {
    if (name_owner_ != 0) {
        g_bus_unown_name(name_owner_);
        name_owner_ = 0;
    }
    name_owned_ = false;
    registered_ = false;
}

// The name and the watcher can come in either order, so this and on_watcher_appeared() both try to
// register, and the one that comes second gets through.
void StatusNotifierItem::on_name_acquired(GDBusConnection*, const gchar*, gpointer self) {
    guarded("publishing a tray icon", [&] {
        auto* item = static_cast<StatusNotifierItem*>(self);
        item->name_owned_ = true;
        item->register_with_watcher();
    });
}

void StatusNotifierItem::on_name_lost(GDBusConnection*, const gchar*, gpointer self) {
    guarded("publishing a tray icon", [&] {
        auto* item = static_cast<StatusNotifierItem*>(self);
        item->name_owned_ = false;
        item->registered_ = false;
    });
}

// Also runs when a new watcher takes over the name, after on_watcher_vanished() has cleared the
// old state, so the item registers afresh with the new one.
void StatusNotifierItem::on_watcher_appeared(GDBusConnection* connection, const gchar*,
                                             const gchar* owner, gpointer self) {
    guarded("publishing a tray icon", [&] {
        auto* item = static_cast<StatusNotifierItem*>(self);
        item->watcher_present_ = true;
        if (item->watcher_signals_ == 0) {
            // Subscribes to the owner's unique name, so signals from an earlier or later watcher
            // do not count. With no signal name given, all signals of the watcher's interface
            // arrive, and on_watcher_signal() picks out the ones it needs.
            item->watcher_signals_ = g_dbus_connection_signal_subscribe(
                connection, owner, kWatcherName, nullptr, kWatcherPath, nullptr,
                G_DBUS_SIGNAL_FLAGS_NONE, &StatusNotifierItem::on_watcher_signal, item, nullptr);
        }
        item->register_with_watcher();
    });
}

void StatusNotifierItem::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self) {
    guarded("publishing a tray icon", [&] {
        auto* item = static_cast<StatusNotifierItem*>(self);
        item->watcher_present_ = false;
        item->registered_ = false;
        item->host_ = false;
        // The connection this is called with is null when it has closed: the item's own is
        // the one its subscription was made on.
        if (item->watcher_signals_ != 0 && item->connection_) {
            g_dbus_connection_signal_unsubscribe(item->connection_.get(), item->watcher_signals_);
            item->watcher_signals_ = 0;
        }
    });
}

// Called whenever one of its two conditions may have become true; it returns quietly until both
// hold.
void StatusNotifierItem::register_with_watcher() {
    if (!name_owned_ || !watcher_present_) {
        return;
    }
    call_watcher(kWatcherName, "RegisterStatusNotifierItem",
                 g_variant_new("(s)", setup_.bus_name.c_str()), nullptr,
                 &StatusNotifierItem::registered);
}

void StatusNotifierItem::registered(GVariant* reply) {
    // A refusal leaves the item waiting for the next watcher.
    registered_ = reply != nullptr && name_owned_;
    if (registered_) {
        ask_for_host();
    }
}

// The watcher's signals tell only of changes, so a host that was there before the item subscribed
// has to be asked for.
void StatusNotifierItem::ask_for_host() {
    call_watcher("org.freedesktop.DBus.Properties", "Get",
                 g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"),
                 G_VARIANT_TYPE("(v)"), &StatusNotifierItem::host_answered);
}

// A failed call, or a property that is not a boolean, counts as no host. The reply wraps the value
// in a variant, "(v)", and the type is checked after unwrapping because g_variant_get_boolean()
// accepts nothing else.
void StatusNotifierItem::host_answered(GVariant* reply) {
    g_autoptr(GVariant) value = nullptr;
    if (reply != nullptr) {
        g_variant_get(reply, "(v)", &value);
    }
    host_ = value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
            g_variant_get_boolean(value);
}

// Carries the item and the method that is to hear the answer through the single user data pointer
// of the GIO callback.
struct StatusNotifierItem::WatcherCall {
    StatusNotifierItem* item;
    void (StatusNotifierItem::*answered)(GVariant* reply);
};

void StatusNotifierItem::call_watcher(const char* interface, const char* method,
                                      GVariant* parameters, const GVariantType* reply_type,
                                      void (StatusNotifierItem::*answered)(GVariant* reply)) {
    // A floating parameters variant is consumed by the call, so callers build it in place. The
    // timeout of -1 is GDBus's default, and a reply of another type than reply_type arrives as an
    // error, which answered sees as null.
    g_dbus_connection_call(connection_.get(), kWatcherName, kWatcherPath, interface, method,
                           parameters, reply_type, G_DBUS_CALL_FLAGS_NONE, -1, calls_.get(),
                           &StatusNotifierItem::on_watcher_answer, new WatcherCall{this, answered});
}

void StatusNotifierItem::on_watcher_answer(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes ownership before anything else, so the WatcherCall is freed on every way out,
    // cancelled ones included. Freeing it does not touch the item it points to.
    const std::unique_ptr<WatcherCall> call(static_cast<WatcherCall*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (cancelled(error)) {
        return;  // the item has gone
    }
    guarded("publishing a tray icon", [&] { (call->item->*call->answered)(reply); });
}

void StatusNotifierItem::on_watcher_signal(GDBusConnection*, const gchar*, const gchar*,
                                           const gchar*, const gchar* signal, GVariant*,
                                           gpointer self) {
    guarded("publishing a tray icon", [&] {
        auto* item = static_cast<StatusNotifierItem*>(self);
        const std::string_view name = signal;
        if (name == "StatusNotifierHostRegistered") {
            // One host is enough, so a new one needs no question. One that leaves does, as the
            // signal does not say whether others remain.
            item->host_ = true;
        } else if (name == "StatusNotifierHostUnregistered" && item->registered_) {
            item->ask_for_host();  // another panel may still show items
        }
    });
}

// view_ is replaced before any signal goes out, because panels answer a signal by reading the
// property again and must get the new value. Menu and pixels are brought up to date even without a
// connection; the rest can wait, since start() and on_get_property() read view_ afresh.
void StatusNotifierItem::update(const bridge::TrayView& view) {
    const bridge::TrayView before = std::exchange(view_, view);
    if (before.menu != view_.menu) {
        menu_.show(view_.menu);
    }
    keep_pixmap();
    if (!connection_) {
        return;
    }
    if (before.title != view_.title) {
        emit("NewTitle");
    }
    if (before.icon != view_.icon || before.template_icon != view_.template_icon) {
        emit("NewIcon");
    }
    // The title is part of the ToolTip property as well, so a new title sends both NewTitle and
    // NewToolTip.
    if (before.title != view_.title || before.tooltip != view_.tooltip) {
        emit("NewToolTip");
    }
    // The item's interface has no signal of its own for ItemIsMenu, so the change goes out through
    // the standard PropertiesChanged, with the new value in it and an empty list of invalidated
    // properties.
    if (item_is_menu(before) != item_is_menu(view_)) {
        GVariantBuilder changed;
        g_variant_builder_init(&changed, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&changed, "{sv}", "ItemIsMenu",
                              g_variant_new_boolean(item_is_menu(view_)));
        g_dbus_connection_emit_signal(
            connection_.get(), nullptr, kItemPath, "org.freedesktop.DBus.Properties",
            "PropertiesChanged",
            g_variant_new("(sa{sv}@as)", kItemInterface, &changed, g_variant_new_strv(nullptr, 0)),
            nullptr);
    }
    if (before.visible != view_.visible) {
        if (view_.visible) {
            own_name();
        } else {
            give_up_name();
        }
    }
}

// All four must hold: the page wants the icon, the connection is up, the watcher accepted the
// item, and a host is there to draw it. Losing the connection or the watcher clears the flags
// behind this, so the answer follows without a further check.
bool StatusNotifierItem::shown() const {
    return view_.visible && connection_ && registered_ && host_;
}

// Needs a connection; update() returns before its first signal when there is none.
void StatusNotifierItem::emit(const char* signal) {
    g_dbus_connection_emit_signal(connection_.get(), nullptr, kItemPath, kItemInterface, signal,
                                  nullptr, nullptr);
}

void StatusNotifierItem::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                        const gchar* method, GVariant* parameters,
                                        GDBusMethodInvocation* invocation, gpointer self) {
    guarded("answering the panel about a tray icon", [&] {
        auto* item = static_cast<StatusNotifierItem*>(self);
        const std::string_view name = method;
        // None of the interface's methods returns anything, so one empty reply serves them all,
        // and the caller is not kept waiting for what the application does.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        if (name != "Activate" && name != "SecondaryActivate") {
            return;  // the panel shows the menu itself; scrolling means nothing here
        }
        gint32 x = 0;
        gint32 y = 0;
        // Reached only for the two methods declared with two integers. Scroll takes an integer and
        // a string, so the return above also keeps its arguments from being unpacked with the
        // wrong format.
        g_variant_get(parameters, "(ii)", &x, &y);
        const bridge::Activation activation =
            name == "Activate" ? bridge::Activation::primary : bridge::Activation::secondary;
        // The callback is copied into the task and the item is not captured, so the task still
        // works if the item is destroyed before it runs, and the application is free to remove the
        // icon from within the callback.
        soon([activated = item->callbacks_.activated, activation, x, y] {
            activated(activation, bridge::Point{static_cast<double>(x), static_cast<double>(y)});
        });
    });
}

GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const gchar*, const gchar*,
                                              const gchar*, const gchar* property, GError** error,
                                              gpointer self) {
    const auto* item = static_cast<const StatusNotifierItem*>(self);
    const bridge::TrayView& view = item->view_;
    const std::string_view name = property;
    if (name == "Category") {
        return g_variant_new_string("ApplicationStatus");
    }
    if (name == "Id") {
        return g_variant_new_string(view.identifier.c_str());
    }
    if (name == "Title") {
        return g_variant_new_string(view.title.c_str());
    }
    if (name == "Status") {
        // The same for hidden items: hiding works by giving up the name, not through the status.
        return g_variant_new_string("Active");
    }
    if (name == "WindowId") {
        return g_variant_new_int32(0);
    }
    if (name == "IconName") {
        // The theme's icon stands in only while the page has given no image, and IconPixmap has
        // pixels only when it has, so the two do not compete.
        return g_variant_new_string(view.icon ? "" : item->setup_.icon_name.c_str());
    }
    if (name == "IconPixmap") {
        return pixmaps_of(view.icon, item->pixmap_);
    }
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") {
        return no_pixmaps();
    }
    if (name == "IconThemePath" || name == "OverlayIconName" || name == "AttentionIconName" ||
        name == "AttentionMovieName") {
        return g_variant_new_string("");
    }
    if (name == "ToolTip") {
        // Panels read the tooltip's text as markup: the page's text is escaped, so that it
        // shows as it is and links or images in it are neither shown nor fetched.
        const std::string text = text::escape_html(view.tooltip);
        return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), view.title.c_str(), text.c_str());
    }
    if (name == "ItemIsMenu") {
        return g_variant_new_boolean(item_is_menu(view));
    }
    if (name == "Menu") {
        return g_variant_new_object_path(kMenuPath);
    }
    // GDBus wants either a value or an error from this function, so a null result must come with
    // the error set.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
}

}  // namespace keluna::shell::gtk::tray
