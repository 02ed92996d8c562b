/*
 * Answers the web engine's need for a position from the location service on the system bus, while
 * the engine wants one and the store allows it for the portal's origin. sync() weighs these two
 * conditions: the engine's start and stop signals, changes in the store and the end of connecting
 * all lead there. A position comes in asynchronous steps: the bus, a client object, Start, an
 * update signal, then a read of the location's properties. The replies that use this object share
 * one cancellable, so that they leave it alone once it is destroyed.
 */
#include "shell/gtk/permissions/location.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "shell/features/site_permissions.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/permissions/store.hpp"
#include "shell/text/message_text.hpp"
#include "shell/text/output.hpp"

namespace keluna::shell::gtk {
namespace {

constexpr const char* kService = "org.freedesktop.GeoClue2";
constexpr const char* kManagerPath = "/org/freedesktop/GeoClue2/Manager";
constexpr const char* kManager = "org.freedesktop.GeoClue2.Manager";
constexpr const char* kClient = "org.freedesktop.GeoClue2.Client";
constexpr const char* kLocation = "org.freedesktop.GeoClue2.Location";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// The service's accuracy levels: street level serves "find offices near me"; a page that asks
// for high accuracy gets the exact level, which may start a satellite receiver.
constexpr guint32 kStreetLevel = 6;
constexpr guint32 kExact = 8;
constexpr const char* kNotAllowed = "the location is not allowed";

// A null error gives false, so a callback can ask this before it looks at its result. The
// cancellable is cancelled in the destructor alone, so true means that `self` must not be touched.
bool cancelled(const GError* error) {
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// Needs an error that is not null, and changes it: the prefix GDBus puts before a remote error's
// own text is stripped in place.
std::string error_text(GError* error) {
    g_dbus_error_strip_remote_error(error);
    return text::cut_for_message(error->message);
}

// A property of the service's location, or nullopt when it is missing or of another type.
std::optional<double> number(GVariant* properties, const char* name) {
    double value = 0;
    // NaN has to be refused here: comparisons with it are false, so it would pass the range checks
    // in located().
    if (!g_variant_lookup(properties, name, "d", &value) || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

LocationSource::LocationSource(WebKitWebContext* context, SitePermissionStore& store,
                               std::string desktop_id)
    : manager_(webkit_web_context_get_geolocation_manager(context)),
      store_(store),
      desktop_id_(std::move(desktop_id)),
      cancel_(adopt_object(g_cancellable_new())) {
    connections_.connect(manager_, "start", G_CALLBACK(&LocationSource::on_start), this);
    connections_.connect(manager_, "stop", G_CALLBACK(&LocationSource::on_stop), this);
    // Called whichever kind of answer changed; sync() looks up the location's decision itself, and
    // repeating it with nothing changed does not start the client twice.
    listening_ = store_.listen([this](const std::vector<features::RememberedKind>&) { sync(); });
}

LocationSource::~LocationSource() {
    store_.stop_listening(listening_);
    connections_.disconnect_all();
    // Pending replies now end as cancelled, and their callbacks return before they use the freed
    // object.
    g_cancellable_cancel(cancel_.get());
    if (refusing_ != 0) {
        g_source_remove(refusing_);
    }
    // Stop is sent without the cancellable, so the cancel above does not hold it back.
    stop_client();
    if (subscription_ != 0) {
        g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
    }
}

// Brings the client and the refusal timer in line with wanted_ and the store's answer. Wanted and
// allowed: the timer ends and the client starts. Wanted but not allowed: the client stops, the
// requests fail and the timer runs. Not wanted: both end. If the person resets the answer while a
// position is followed, for example, the second case applies at once. An unknown portal origin
// counts as not allowed.
void LocationSource::sync() {
    const std::string& portal = store_.portal_origin();
    const bool allowed = !portal.empty() && store_.permissions().decision(
                                                portal, features::RememberedKind::location) ==
                                                features::Decision::allow;
    if (wanted_ && allowed) {
        if (refusing_ != 0) {
            g_source_remove(std::exchange(refusing_, 0));
        }
        start_client();
        return;
    }
    // While connecting there is no Stop to send and the connection attempt goes on; on_client()
    // calls sync() at its end, which decides by the conditions of that moment.
    if (running_ || connecting_) {
        stop_client();
    }
    if (!wanted_) {
        if (refusing_ != 0) {
            g_source_remove(std::exchange(refusing_, 0));
        }
        return;
    }
    // A page the engine still lets ask: each of its requests fails from here on.
    fail(kNotAllowed);
    // The failure above answers the requests waiting now; the timer answers those that come while
    // the refusal lasts, about a second later at most. The check keeps repeated calls from adding
    // a second timer.
    if (refusing_ == 0) {
        refusing_ = g_timeout_add_seconds(1, &LocationSource::on_refuse_again, this);
    }
}

// Can be called again at any time: it does nothing while running or connecting. The first call
// finds no client and only begins to connect; on_client() then comes back here through sync(), and
// that pass sends Start.
void LocationSource::start_client() {
    if (running_ || connecting_) {
        return;
    }
    if (!bus_ || client_.empty()) {
        connect_service();
        return;
    }
    // Set before Start is answered, because on_location_updated() drops updates while this is
    // false and one could come ahead of the reply.
    running_ = true;
    const guint32 accuracy =
        webkit_geolocation_manager_get_enable_high_accuracy(manager_) ? kExact : kStreetLevel;
    // Sent ahead of Start on the same connection, which keeps the order, so the level is in place
    // when the client starts. It is read at each start: a change of accuracy while running counts
    // from the next one.
    g_dbus_connection_call(
        bus_.get(), kService, client_.c_str(), kProperties, "Set",
        g_variant_new("(ssv)", kClient, "RequestedAccuracyLevel", g_variant_new_uint32(accuracy)),
        nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    g_dbus_connection_call(bus_.get(), kService, client_.c_str(), kClient, "Start", nullptr,
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancel_.get(),
                           &LocationSource::on_started, this);
}

// Sends Stop only to a client that was started, and waits for no answer. The client object and the
// subscription are kept, so a later start skips connecting.
void LocationSource::stop_client() {
    if (running_ && bus_ && !client_.empty()) {
        g_dbus_connection_call(bus_.get(), kService, client_.c_str(), kClient, "Stop", nullptr,
                               nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }
    running_ = false;
}

// Passes through twice on a first connection: without a bus it asks for one, and on_bus() calls it
// again to get the client. connecting_ stays true across both steps, until on_client() or
// service_failed() clears it.
void LocationSource::connect_service() {
    connecting_ = true;
    if (!bus_) {
        g_bus_get(G_BUS_TYPE_SYSTEM, cancel_.get(), &LocationSource::on_bus, this);
        return;
    }
    g_dbus_connection_call(bus_.get(), kService, kManagerPath, kManager, "GetClient", nullptr,
                           G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, cancel_.get(),
                           &LocationSource::on_client, this);
}

void LocationSource::fail(const char* why) {
    webkit_geolocation_manager_failed(manager_, why);
}

// Clears both states but leaves wanted_, so a later sync() can try again. The message is written
// once for a row of failures: after two failures, a good position and a third failure, stderr has
// two lines, because located() resets failure_told_.
void LocationSource::service_failed(std::string_view why) {
    connecting_ = false;
    running_ = false;
    if (!failure_told_) {
        failure_told_ = true;
        text::write_line(stderr, "could not get the location: " + std::string(why));
    }
    if (wanted_) {
        fail("the location service cannot be reached");
    }
}

void LocationSource::located(GVariant* properties) {
    const auto latitude = number(properties, "Latitude");
    const auto longitude = number(properties, "Longitude");
    const auto accuracy = number(properties, "Accuracy");
    // The three values are required, and the limits themselves pass: a latitude of 90 is taken and
    // 90.5 is not, and an accuracy of 0 is taken.
    if (!latitude || !longitude || !accuracy || std::abs(*latitude) > 90 ||
        std::abs(*longitude) > 180 || *accuracy < 0) {
        service_failed("the location service gave no position");
        return;
    }
    failure_told_ = false;
    WebKitGeolocationPosition* position =
        webkit_geolocation_position_new(*latitude, *longitude, *accuracy);
    // Unknown values are the service's lowest double (altitude) or negative (speed, heading).
    if (const auto altitude = number(properties, "Altitude");
        altitude && *altitude > std::numeric_limits<double>::lowest()) {
        webkit_geolocation_position_set_altitude(position, *altitude);
    }
    if (const auto speed = number(properties, "Speed"); speed && *speed >= 0) {
        webkit_geolocation_position_set_speed(position, *speed);
    }
    if (const auto heading = number(properties, "Heading"); heading && *heading >= 0) {
        webkit_geolocation_position_set_heading(position, *heading);
    }
    guint64 seconds = 0;
    guint64 microseconds = 0;
    // Whole seconds are passed on and the microseconds dropped: (1000, 500000) becomes 1000. With
    // a missing or zero timestamp the position keeps the time it was created with.
    if (g_variant_lookup(properties, "Timestamp", "(tt)", &seconds, &microseconds) && seconds > 0) {
        webkit_geolocation_position_set_timestamp(position, seconds);
    }
    webkit_geolocation_manager_update_position(manager_, position);
    webkit_geolocation_position_free(position);
}

gboolean LocationSource::on_start(WebKitGeolocationManager*, gpointer self) {
    // Handled whatever happens: the engine's own source would give positions to any page it
    // once allowed.
    return guarded("giving the location", TRUE, [&] {
        auto* source = static_cast<LocationSource*>(self);
        source->wanted_ = true;
        source->sync();
        return TRUE;
    });
}

// Through sync() this stops the client and also ends the refusal timer, which would otherwise go
// on failing requests that no longer exist.
void LocationSource::on_stop(WebKitGeolocationManager*, gpointer self) {
    guarded("ending the location", [&] {
        auto* source = static_cast<LocationSource*>(self);
        source->wanted_ = false;
        source->sync();
    });
}

gboolean LocationSource::on_refuse_again(gpointer self) {
    guarded("refusing the location",
            [&] { static_cast<LocationSource*>(self)->fail(kNotAllowed); });
    // Repeats until sync() removes it, on an allowed answer or on stop, or the destructor does.
    return G_SOURCE_CONTINUE;
}

void LocationSource::on_bus(GObject*, GAsyncResult* result, gpointer self) {
    g_autoptr(GError) error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    // Comes before any use of `self`, which is a dangling pointer in this case.
    if (cancelled(error)) {
        return;  // the source is gone
    }
    guarded("reaching the location service", [&] {
        auto* source = static_cast<LocationSource*>(self);
        if (bus == nullptr) {
            source->service_failed("there is no system bus: " + error_text(error));
            return;
        }
        // The finish call hands over a reference, which is adopted here without adding another.
        source->bus_ = adopt_object(bus);
        source->connect_service();
    });
}

void LocationSource::on_client(GObject* bus, GAsyncResult* result, gpointer self) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (cancelled(error)) {
        return;
    }
    guarded("reaching the location service", [&] {
        auto* source = static_cast<LocationSource*>(self);
        if (reply == nullptr) {
            source->service_failed(error_text(error));
            return;
        }
        const char* path = nullptr;
        g_variant_get(reply, "(&o)", &path);
        // `path` points into the reply, which is freed on return, so the text is copied.
        source->client_ = path;
        // Subscribed before sync() can send Start, so that the first update is not missed. It
        // happens once: client_ is never emptied again, so later starts do not connect anew.
        source->subscription_ = g_dbus_connection_signal_subscribe(
            source->bus_.get(), kService, kClient, "LocationUpdated", source->client_.c_str(),
            nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &LocationSource::on_location_updated, source,
            nullptr);
        // The service lets the person decide per application, by its desktop entry.
        g_dbus_connection_call(source->bus_.get(), kService, source->client_.c_str(), kProperties,
                               "Set",
                               g_variant_new("(ssv)", kClient, "DesktopId",
                                             g_variant_new_string(source->desktop_id_.c_str())),
                               nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
        // Cleared before sync(), since start_client() returns at once while it is set. If the
        // engine stopped wanting a position meanwhile, sync() leaves the new client idle.
        source->connecting_ = false;
        source->sync();
    });
}

void LocationSource::on_started(GObject* bus, GAsyncResult* result, gpointer self) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (cancelled(error)) {
        return;
    }
    // Success needs nothing more: running_ is already true, and positions come by the update
    // signal.
    guarded("starting the location service", [&] {
        if (reply == nullptr) {
            static_cast<LocationSource*>(self)->service_failed(error_text(error));
        }
    });
}

void LocationSource::on_location_updated(GDBusConnection*, const char*, const char*, const char*,
                                         const char*, GVariant* parameters, gpointer self) {
    guarded("following the location", [&] {
        auto* source = static_cast<LocationSource*>(self);
        // A position that comes after the client was stopped is nobody's.
        if (!source->running_ || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oo)"))) {
            return;
        }
        const char* location = nullptr;
        // The signal carries the old location's path and then the new one; the null skips the old.
        // The path is borrowed from the parameters, which outlast the making of the call.
        g_variant_get(parameters, "(&o&o)", nullptr, &location);
        g_dbus_connection_call(source->bus_.get(), kService, location, kProperties, "GetAll",
                               g_variant_new("(s)", kLocation), G_VARIANT_TYPE("(a{sv})"),
                               G_DBUS_CALL_FLAGS_NONE, -1, source->cancel_.get(),
                               &LocationSource::on_location, source);
    });
}

void LocationSource::on_location(GObject* bus, GAsyncResult* result, gpointer self) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (cancelled(error)) {
        return;
    }
    guarded("following the location", [&] {
        auto* source = static_cast<LocationSource*>(self);
        // Read while the client ran; the answer decides again, now.
        if (!source->running_) {
            return;
        }
        if (reply == nullptr) {
            source->service_failed(error_text(error));
            return;
        }
        // The reply is a tuple around the dictionary, and located() looks up names in the
        // dictionary itself.
        g_autoptr(GVariant) properties = g_variant_get_child_value(reply, 0);
        source->located(properties);
    });
}

}  // namespace keluna::shell::gtk
