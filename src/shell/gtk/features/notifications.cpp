/*
 * Carries each web notification from the engine's "show-notification" signal to the session bus
 * and brings clicks and closes back. show() checks permission and rate, lets the tracker plan
 * replacements, then calls notify() or queues the notification until GetCapabilities has answered.
 * The page's ids key shown_, while tracker_ links them to the desktop ids that Notify returns.
 * Closes from the page wait for an idle callback, so a replacement shown first can take over the
 * desktop id. Replies arrive after their caller has returned, so they check for cancellation
 * before touching the object.
 */
#include "shell/gtk/features/notifications.hpp"

#include <algorithm>
#include <memory>

#include "shell/features/notification_script.hpp"
#include "shell/features/site_permissions.hpp"
#include "shell/gtk/app/icon.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/page_scripts.hpp"
#include "shell/gtk/permissions/store.hpp"
#include "shell/gtk/window_parts.hpp"
#include "shell/text/i18n.hpp"
#include "shell/text/message_text.hpp"
#include "shell/text/output.hpp"

namespace keluna::shell::gtk {
namespace {

// The service uses the same string as its bus name and as its interface name, so the calls and the
// signal subscription pass this constant for both.
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// How long a call may wait for the service: a notification that comes later is no use.
constexpr int kCallTimeout = 5000;

// The engine's getters may return null, for instance for a notification without a tag, and
// building a std::string from null is undefined.
const char* or_empty(const char* text) {
    return text != nullptr ? text : "";
}

// One Notify call under way: what its answer is for.
struct NotifyCall {
    // Not owned, and valid only while the call was not cancelled: the destructor cancels before
    // the object goes, so on_notified looks at the error before it follows this pointer.
    Notifications* feature;
    std::uint64_t page_id;
};

// Accepts a null error, for which g_error_matches answers false, so callers can ask before they
// know whether the call failed.
bool cancelled(const GError* error) {
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// Why the service could not be reached, in the words of the line on standard error.
std::string failure_text(GError* error) {
    // Both codes mean that nobody owns the service's name and that none could be started for it,
    // which is told apart from a service that is there but failed or timed out.
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
        return "there is no notification service on the session bus";
    }
    // Removes the "GDBus.Error:name:" prefix that GIO puts before a remote error's text. It
    // changes the error in place, so the codes are compared first and the message is read
    // afterwards.
    g_dbus_error_strip_remote_error(error);
    return "the notification service did not answer: " + text::cut_for_message(error->message);
}

}  // namespace

Notifications::Notifications(WindowParts& parts, SitePermissionStore& store)
    : window_(parts.window),
      view_(parts.view),
      store_(store),
      product_name_(parts.settings.product_name),
      application_id_(parts.settings.identifier),
      icon_(parts.settings.default_window_icon),
      cancel_(adopt_object(g_cancellable_new())) {
    connections_.connect(view_, "show-notification",
                         G_CALLBACK(&Notifications::on_show_notification), this);
    connections_.connect(view_, "load-changed", G_CALLBACK(&Notifications::on_load_changed), this);
    connections_.connect(view_, "web-process-terminated",
                         G_CALLBACK(&Notifications::on_web_process_terminated), this);
    // The callback captures this object, so the destructor must give listening_ back to the store.
    // It runs on any change the store reports, and acts only when notifications were withdrawn.
    listening_ = store_.listen([this](const auto&) {
        if (store_.notifications_withdrawn()) {
            withdraw();
        }
    });
}

// The order matters. The store and the view are silenced first, so nothing new comes in during the
// teardown. The desktop is then cleared while the bus is still held, and the cancellation makes
// pending replies return without using this object. The idle source and the bus subscription both
// hold a plain pointer to it, so they are removed last but before the members go.
Notifications::~Notifications() {
    store_.stop_listening(listening_);
    connections_.disconnect_all();
    // The window goes, and its page with it.
    for (std::uint32_t desktop_id : tracker_.page_gone()) {
        close_on_desktop(desktop_id);
    }
    g_cancellable_cancel(cancel_.get());
    if (page_closes_source_ != 0) {
        g_source_remove(page_closes_source_);
    }
    if (subscription_ != 0) {
        g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
    }
}

// Opens the connection on first use and subscribes to the service's signals in the same step, so
// there is one subscription however often this is called. The pointer is borrowed from bus_. On
// failure it is null and bus_ stays empty, so the next call tries again.
GDBusConnection* Notifications::bus() {
    if (!bus_) {
        // The application's own connection, already open: GApplication registered on it.
        bus_ = adopt_object(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        if (bus_) {
            // The null member name asks for every signal of the interface at this path; on_signal
            // sorts them by name.
            subscription_ = g_dbus_connection_signal_subscribe(
                bus_.get(), kService, kService, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                &Notifications::on_signal, this, nullptr);
        }
    }
    return bus_.get();
}

// Takes one notification through permission, rate and replacement, in that order, so a refused one
// uses up nothing of the rate. Each way out either hands it on to the service or lets it go from
// shown_.
void Notifications::show(WebKitNotification* notification) {
    const std::uint64_t page_id = webkit_notification_get_id(notification);
    // An id that is shown again keeps its entry and its single "closed" handler; connecting once
    // more would report each close twice.
    auto [entry, added] = shown_.try_emplace(page_id);
    if (added) {
        entry->second.notification = ref_object(notification);
        entry->second.connections.connect(notification, "closed",
                                          G_CALLBACK(&Notifications::on_closed), this);
    }
    // The page's web process may have been granted notifications before the person reset the
    // decision: what the store says now holds.
    const char* uri = webkit_web_view_get_uri(view_);
    const features::PermissionRequest request{features::PermissionKind::notifications,
                                              or_empty(uri), true};
    if (features::answer_request(request, store_.permissions(), store_.portal_origin()) !=
        features::PermissionAnswer::allow) {
        // The reason is written here, so fail() is called without one below: the page still gets
        // its "error", but no second line appears and failure_told_ stays as it was.
        text::write_line(
            stderr, features::refusal_message(request, store_.permissions(), store_.portal_origin())
                        .value_or("refusing notifications for " + store_.portal_origin() +
                                  ": they are not allowed"));
        tracker_.failed(page_id);
        fail(page_id, std::nullopt);
        return;
    }

    switch (rate_.take(features::NotificationRate::Clock::now())) {
        case features::NotificationRate::Answer::show:
            break;
        case features::NotificationRate::Answer::drop_and_tell:
            text::write_line(stderr, "too many notifications from " + store_.portal_origin() +
                                         ": more than " +
                                         std::to_string(features::NotificationRate::kMost) +
                                         " a minute, the rest are dropped");
            [[fallthrough]];
        case features::NotificationRate::Answer::drop:
            // Closed in the page at once: it hears "close", on that very notification.
            close_in_page(page_id);
            return;
    }
    // For example, page id 7 with the tag "chat" is on the desktop as 42 when page id 8 comes with
    // the same tag. The plan then names 7 as replaced, and its replaces_id of 42 makes the service
    // redraw that notification in place. A replaces_id of 0 asks for a new one.
    const features::NotificationTracker::ShowPlan plan =
        tracker_.show(page_id, or_empty(webkit_notification_get_tag(notification)));
    if (plan.replaced) {
        // Its place on the desktop is this one's; a replaced notification hears no "close".
        std::erase(page_closes_, *plan.replaced);
        std::erase_if(waiting_, [&](const auto& wait) { return wait.first == *plan.replaced; });
        shown_.erase(*plan.replaced);
    }
    // This one is closed in the page as well, so the page learns that it made room, while its
    // desktop id is closed separately below.
    if (plan.let_go) {
        close_in_page(*plan.let_go);
    }
    if (plan.close_on_desktop != 0) {
        close_on_desktop(plan.close_on_desktop);
    }

    // The body cannot be written before the service says whether it takes markup. The first
    // notification asks, and those that come during the asking only join the queue, so one
    // GetCapabilities call serves them all.
    switch (service_) {
        case Service::known:
            notify(page_id, plan.replaces_id);
            break;
        case Service::asking:
            waiting_.emplace_back(page_id, plan.replaces_id);
            break;
        case Service::unknown:
            waiting_.emplace_back(page_id, plan.replaces_id);
            if (GDBusConnection* connection = bus()) {
                service_ = Service::asking;
                g_dbus_connection_call(connection, kService, kPath, kService, "GetCapabilities",
                                       nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE,
                                       kCallTimeout, cancel_.get(), &Notifications::on_capabilities,
                                       this);
            } else {
                // The notification was queued before the bus was tried, so this loop covers it
                // too. service_ is still unknown here, and the next notification tries the bus
                // again.
                for (const auto& [waiting, replaces] : std::exchange(waiting_, {})) {
                    tracker_.failed(waiting);
                    fail(waiting, "there is no session bus");
                }
            }
            break;
    }
}

// Sends one notification whose capabilities question is settled. It reads title and body from the
// engine's object at this moment, so an id that has left shown_ has nothing to send and is passed
// over.
void Notifications::notify(std::uint64_t page_id, std::uint32_t replaces_id) {
    const auto entry = shown_.find(page_id);
    if (entry == shown_.end() || bus() == nullptr) {
        return;
    }
    WebKitNotification* notification = entry->second.notification.get();
    const features::DesktopNotification desktop = features::desktop_notification(
        {or_empty(webkit_notification_get_title(notification)),
         or_empty(webkit_notification_get_body(notification)),
         {}},
        {product_name_, application_id_}, body_markup_, store_.portal_origin());

    // The "as" list holds pairs, an action's key and then its label. The key "default" is what
    // on_signal compares with when a click comes back.
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // A click on the notification itself.
    g_variant_builder_add(&actions, "s", "default");
    // TRANSLATORS: what a click on the notification does, where the desktop shows it.
    g_variant_builder_add(&actions, "s", _("Open"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // The builder takes over the floating reference of the new string, so it needs no release
    // here.
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(desktop.desktop_entry.c_str()));
    // Where the desktop does not know the icon by its name (the program runs without being
    // installed), the notification carries its pixels, as the protocol's "image-data" hint.
    if (icon_ && !desktop_has_icon(desktop.app_icon)) {
        g_variant_builder_add(&hints, "{sv}", "image-data", icon_image_data(*icon_));
    }
    // g_variant_new ends both builders and uses them up, so neither is cleared afterwards. The -1
    // leaves the time on screen to the service. GIO runs the callback once even when the call
    // fails or is cancelled, and on_notified frees the NotifyCall there.
    g_dbus_connection_call(bus_.get(), kService, kPath, kService, "Notify",
                           g_variant_new("(susssasa{sv}i)", desktop.app_name.c_str(), replaces_id,
                                         desktop.app_icon.c_str(), desktop.summary.c_str(),
                                         desktop.body.c_str(), &actions, &hints, -1),
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeout,
                           cancel_.get(), &Notifications::on_notified,
                           new NotifyCall{this, page_id});
}

// Runs when a new document commits and when the web process ends. The tracker hears of the unsent
// ones first, then gives the desktop ids to close. An idle callback that is already scheduled may
// still run, and finds page_closes_ empty.
void Notifications::page_gone() {
    // Those still waiting for the service's capabilities are never sent.
    for (const auto& [page_id, replaces] : std::exchange(waiting_, {})) {
        tracker_.failed(page_id);
    }
    for (std::uint32_t desktop_id : tracker_.page_gone()) {
        close_on_desktop(desktop_id);
    }
    page_closes_.clear();
    for (auto& [page_id, shown] : shown_) {
        // Its "closed" is not for this feature to hear: it is let go already.
        shown.connections.disconnect_all();
    }
    shown_.clear();
}

void Notifications::withdraw() {
    if (withdrawn_) {
        return;
    }
    // Stays set for the life of this object: the page script added below remains with the view's
    // content manager, and a second pass would add it again.
    withdrawn_ = true;
    const std::string call = features::notification_denied_call();
    // The page shown now, from the shell's world, and each page that loads later, from a page
    // script that runs after the one it tells.
    webkit_web_view_evaluate_javascript(view_, call.c_str(), static_cast<gssize>(call.size()),
                                        features::kNotificationWorld, nullptr, nullptr, nullptr,
                                        nullptr);
    add_page_script(webkit_web_view_get_user_content_manager(view_), call, true, nullptr);
}

void Notifications::close_on_desktop(std::uint32_t desktop_id) {
    if (bus() == nullptr) {
        return;
    }
    // Sent without a callback or a cancellable. Nothing depends on the answer, and the
    // destructor's cancellation must not stop the closes it has just asked for.
    g_dbus_connection_call(bus_.get(), kService, kPath, kService, "CloseNotification",
                           g_variant_new("(u)", desktop_id), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           kCallTimeout, nullptr, nullptr, nullptr);
}

// Does not tell the tracker, so callers call tracker_.failed() first. Taking the node out of the
// map keeps the engine's object alive until the script call is built, while the id is already gone
// from shown_. If three queued notifications fail together, each gets its "error" in the page, but
// only the first writes a line.
void Notifications::fail(std::uint64_t page_id, const std::optional<std::string>& why) {
    auto node = shown_.extract(page_id);
    if (why && !failure_told_) {
        failure_told_ = true;
        const std::string title = text::cut_for_message(
            node ? or_empty(webkit_notification_get_title(node.mapped().notification.get())) : "");
        text::write_line(stderr,
                         "could not show the notification \u201C" + title + "\u201D: " + *why);
    }
    if (!node) {
        return;
    }
    WebKitNotification* notification = node.mapped().notification.get();
    // The page's script is given title, body and tag to find the notification by, as the engine's
    // id is not passed on.
    const std::string call =
        features::notification_error_call(or_empty(webkit_notification_get_title(notification)),
                                          or_empty(webkit_notification_get_body(notification)),
                                          or_empty(webkit_notification_get_tag(notification)));
    webkit_web_view_evaluate_javascript(view_, call.c_str(), static_cast<gssize>(call.size()),
                                        features::kNotificationWorld, nullptr, nullptr, nullptr,
                                        nullptr);
}

// Leaves the tracker alone: callers have either dealt with it already or, for a notification over
// the rate, not entered it there. An id that is no longer shown is ignored.
void Notifications::close_in_page(std::uint64_t page_id) {
    std::erase_if(waiting_, [&](const auto& wait) { return wait.first == page_id; });
    auto node = shown_.extract(page_id);
    if (node) {
        // Its "closed" is not for this feature to hear: it is already let go.
        node.mapped().connections.disconnect_all();
        webkit_notification_close(node.mapped().notification.get());
    }
}

// The page closed it itself, so nothing is sent back to the page. The tracker returns an id only
// when there is something to close on the desktop.
void Notifications::closed_by_page(std::uint64_t page_id) {
    std::erase_if(waiting_, [&](const auto& wait) { return wait.first == page_id; });
    shown_.erase(page_id);
    if (const auto desktop_id = tracker_.closed_by_page(page_id)) {
        close_on_desktop(*desktop_id);
    }
}

void Notifications::end_page_closes() {
    // Cleared before the work: this source ends when the callback returns, so the destructor must
    // not remove it, and a close that arrives from now on needs a new one.
    page_closes_source_ = 0;
    for (std::uint64_t page_id : std::exchange(page_closes_, {})) {
        closed_by_page(page_id);
    }
}

// A token counts only for the notification it came with. If one is held for 42 and the click is on
// 43, it is not used, and it is dropped all the same, since it serves for one activation.
void Notifications::raise_window(std::uint32_t desktop_id) {
    if (activation_token_ && activation_token_->first == desktop_id) {
        // Must come before gtk_window_present, which uses the startup id to ask the compositor for
        // focus.
        gtk_window_set_startup_id(window_, activation_token_->second.c_str());
    }
    activation_token_.reset();
    if (toplevel_state(window_) & GDK_TOPLEVEL_STATE_MINIMIZED) {
        gtk_window_unminimize(window_);
    }
    gtk_window_present(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
}

gboolean Notifications::on_show_notification(WebKitWebView*, WebKitNotification* notification,
                                             gpointer self) {
    // Handled whatever happens: the engine's own way would show the page's text uncut.
    return guarded("showing a notification", TRUE, [&] {
        static_cast<Notifications*>(self)->show(notification);
        return TRUE;
    });
}

void Notifications::on_closed(WebKitNotification* notification, gpointer self) {
    guarded("closing a notification", [&] {
        auto* feature = static_cast<Notifications*>(self);
        // The engine closes a notification that another of the same tag replaces just before
        // it shows the new one: the desktop's is closed only if nothing took its place.
        feature->page_closes_.push_back(webkit_notification_get_id(notification));
        // One idle callback serves a run of closes; later ones only add to the list until it has
        // run.
        if (feature->page_closes_source_ == 0) {
            feature->page_closes_source_ = g_idle_add(&Notifications::on_page_closes, self);
        }
    });
}

gboolean Notifications::on_page_closes(gpointer self) {
    guarded("closing notifications", [&] { static_cast<Notifications*>(self)->end_page_closes(); });
    return G_SOURCE_REMOVE;
}

void Notifications::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    guarded("closing a page's notifications", [&] {
        // Another document is shown: the one that made them is gone.
        if (event == WEBKIT_LOAD_COMMITTED) {
            static_cast<Notifications*>(self)->page_gone();
        }
    });
}

// A crashed or killed web process commits no new document, so its notifications have to be cleared
// from here.
void Notifications::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                              gpointer self) {
    guarded("closing a page's notifications",
            [&] { static_cast<Notifications*>(self)->page_gone(); });
}

void Notifications::on_capabilities(GObject* bus, GAsyncResult* result, gpointer self) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    // Comes before any use of self, which may already be freed when the call was cancelled.
    if (cancelled(error)) {
        return;  // the feature is gone
    }
    guarded("showing notifications", [&] {
        auto* feature = static_cast<Notifications*>(self);
        // Taken out before the outcome is looked at, so that both outcomes deal with each waiting
        // id once.
        const auto waiting = std::exchange(feature->waiting_, {});
        if (reply == nullptr) {
            // Back to unknown rather than to a lasting failure: the next notification asks again,
            // and works if a service has started meanwhile.
            feature->service_ = Service::unknown;
            const std::string why = failure_text(error);
            for (const auto& [page_id, replaces] : waiting) {
                feature->tracker_.failed(page_id);
                feature->fail(page_id, why);
            }
            return;
        }
        // With "^a&s" only the array is allocated, and the strings still belong to reply. That is
        // why the array alone is freed, and why reply must live until the loop ends.
        g_autofree const char** capabilities = nullptr;
        g_variant_get(reply, "(^a&s)", &capabilities);
        // Reset first, because the service may have been replaced by one without markup since the
        // last answer.
        feature->body_markup_ = false;
        for (const char** capability = capabilities; *capability != nullptr; ++capability) {
            if (g_str_equal(*capability, "body-markup")) {
                feature->body_markup_ = true;
            }
        }
        feature->service_ = Service::known;
        for (const auto& [page_id, replaces] : waiting) {
            feature->notify(page_id, replaces);
        }
    });
}

void Notifications::on_notified(GObject* bus, GAsyncResult* result, gpointer data) {
    // Takes ownership before the first return, so the record is freed on the cancelled path too.
    const std::unique_ptr<NotifyCall> call(static_cast<NotifyCall*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (cancelled(error)) {
        return;  // the feature is gone
    }
    guarded("showing a notification", [&] {
        Notifications* feature = call->feature;
        if (reply == nullptr) {
            // The service went away: the next notification asks for its capabilities again.
            feature->service_ = Service::unknown;
            feature->tracker_.failed(call->page_id);
            feature->fail(call->page_id, failure_text(error));
            return;
        }
        // A success ends the run of failures, so the next failure is written to standard error
        // again.
        feature->failure_told_ = false;
        guint32 desktop_id = 0;
        g_variant_get(reply, "(u)", &desktop_id);
        // True means that the notification is no longer wanted. Its desktop id is known only from
        // this reply, so this is the first moment it can be closed.
        if (feature->tracker_.shown(call->page_id, desktop_id)) {
            feature->close_on_desktop(desktop_id);
        }
    });
}

void Notifications::on_signal(GDBusConnection*, const char*, const char*, const char*,
                              const char* signal, GVariant* parameters, gpointer self) {
    guarded("following a notification", [&] {
        auto* feature = static_cast<Notifications*>(self);
        const std::string_view name = signal;
        // The type is checked before unpacking, since g_variant_get needs a format that matches
        // the value and the signal comes from another process.
        if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
            guint32 desktop_id = 0;
            const char* action = nullptr;
            g_variant_get(parameters, "(u&s)", &desktop_id, &action);
            // Empty for a desktop id the tracker does not know, so such a signal neither raises
            // the window nor reaches the page.
            const auto click = feature->tracker_.clicked(desktop_id);
            if (!click || !g_str_equal(action, "default")) {
                return;
            }
            // One whose page is gone brings the window back, and reaches no page.
            const auto entry =
                click->page_id ? feature->shown_.find(*click->page_id) : feature->shown_.end();
            // The window is raised before the page hears of the click, so the page's handler runs
            // with the window already asked to the front.
            feature->raise_window(desktop_id);
            if (entry != feature->shown_.end()) {
                webkit_notification_clicked(entry->second.notification.get());
            }
        } else if (name == "NotificationClosed" &&
                   g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
            guint32 desktop_id = 0;
            guint32 reason = 0;
            // The reason is read because the format must cover the whole tuple; expiry and
            // dismissal are treated alike.
            g_variant_get(parameters, "(uu)", &desktop_id, &reason);
            if (const auto page_id = feature->tracker_.closed_by_desktop(desktop_id)) {
                feature->close_in_page(*page_id);
            }
        } else if (name == "ActivationToken" &&
                   g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
            guint32 desktop_id = 0;
            const char* token = nullptr;
            g_variant_get(parameters, "(u&s)", &desktop_id, &token);
            // The token comes in its own signal before the click's ActionInvoked, so it is kept
            // until raise_window uses it. The string is borrowed from parameters, and emplace
            // copies it.
            if (feature->tracker_.clicked(desktop_id)) {
                feature->activation_token_.emplace(desktop_id, token);
            }
        }
    });
}

}  // namespace keluna::shell::gtk
