/*
 * Keeps one GTK property, the dark preference, in step with the desktop. The constructor first
 * notes GTK's own value, then subscribes to the portal's change signal and starts an asynchronous
 * read. The reply and later signals both pass through scheme_of into apply, which weighs the
 * portal's value against the noted one and writes the result. Destruction cancels the read and
 * ends the subscription, since both callbacks hold a bare pointer to the object.
 */
#include "shell/gtk/app/colour_scheme.hpp"

#include <gtk/gtk.h>

#include <cstring>
#include <memory>

#include "shell/features/colour_scheme.hpp"
#include "shell/gtk/glib/guard.hpp"

namespace keluna::shell::gtk {
namespace {

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettings[] = "org.freedesktop.portal.Settings";
constexpr char kNamespace[] = "org.freedesktop.appearance";
constexpr char kKey[] = "color-scheme";
// A portal that starts slowly must not hold the look back for long: GTK's stands meanwhile.
constexpr int kCallTimeout = 3000;
constexpr char kDarkPreference[] = "gtk-application-prefer-dark-theme";

// The setting's value within what a portal answers (its first version wrapped it once more).
std::optional<std::uint32_t> scheme_of(GVariant* value) {
    g_autoptr(GVariant) inner = g_variant_ref(value);
    // A reply to ReadOne holds v(uint32) and takes one round, the older Read's v(v(uint32)) takes
    // two, and a signal's value, already unwrapped by g_variant_get, takes none.
    while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
        GVariant* unwrapped = g_variant_get_variant(inner);
        g_variant_unref(inner);
        inner = unwrapped;
    }
    // g_variant_get_uint32 demands exactly this type; any other counts as no answer from the
    // portal.
    if (!g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) {
        return std::nullopt;
    }
    return g_variant_get_uint32(inner);
}

// Travels with one call, so that on_read knows which method failed; read allocates it and on_read
// frees it.
struct ReadCall {
    DesktopColourScheme* self;
    const char* method;
};

}  // namespace

DesktopColourScheme::DesktopColourScheme() : cancel_(adopt_object(g_cancellable_new())) {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings != nullptr) {
        gboolean dark = FALSE;
        // Must be read before the first apply, which overwrites this same property: afterwards it
        // would give back the shell's own choice.
        g_object_get(settings, kDarkPreference, &dark, nullptr);
        gtk_prefers_dark_ = dark != FALSE;
    }
    bus_ = adopt_object(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus_) {
        return;  // no session bus, no portal: GTK's own preference
    }
    // Subscribed before the first read, so that a change made while the read is under way is still
    // heard. The match on the first argument keeps other namespaces' settings out.
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_.get(), kPortal, kSettings, "SettingChanged", kPath, kNamespace,
        G_DBUS_SIGNAL_FLAGS_NONE, &DesktopColourScheme::on_changed, this, nullptr);
    read("ReadOne");
}

DesktopColourScheme::~DesktopColourScheme() {
    g_cancellable_cancel(cancel_.get());
    // Zero when there was no bus, and then bus_ is null too.
    if (subscription_ != 0) {
        g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
    }
}

void DesktopColourScheme::read(const char* method) {
    // No activation: a desktop without a running portal has no setting to say.
    g_dbus_connection_call(bus_.get(), kPortal, kPath, kSettings, method,
                           g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeout, cancel_.get(),
                           &DesktopColourScheme::on_read, new ReadCall{this, method});
}

void DesktopColourScheme::apply(std::optional<std::uint32_t> portal_scheme) {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) {
        return;
    }
    const gboolean dark = features::prefers_dark(portal_scheme, gtk_prefers_dark_) ? TRUE : FALSE;
    gboolean now = FALSE;
    g_object_get(settings, kDarkPreference, &now, nullptr);
    // Repeated signals with an unchanged outcome leave the property alone, so nothing that watches
    // it is notified for nothing.
    if (now != dark) {
        g_object_set(settings, kDarkPreference, dark, nullptr);
    }
}

void DesktopColourScheme::on_read(GObject* bus, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<ReadCall> call(static_cast<ReadCall*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    // Tested before call->self is touched: the destructor's cancellation arrives here later from
    // the main loop, when that pointer already dangles.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;  // this object is gone
    }
    guarded("reading the desktop's colour scheme", [&] {
        DesktopColourScheme* self = call->self;
        if (reply == nullptr) {
            // A portal older than ReadOne answers Read.
            if (std::strcmp(call->method, "ReadOne") == 0 &&
                g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) {
                // Reached only after ReadOne, so a portal that knows neither method is asked twice
                // and no more.
                self->read("Read");
            }
            return;  // no portal, or no such setting: GTK's own preference stands
        }
        g_autoptr(GVariant) value = g_variant_get_child_value(reply, 0);
        self->apply(scheme_of(value));
    });
}

void DesktopColourScheme::on_changed(GDBusConnection*, const char*, const char*, const char*,
                                     const char*, GVariant* parameters, gpointer self) {
    guarded("following the desktop's colour scheme", [&] {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) {
            return;
        }
        const char* name_space = nullptr;
        const char* key = nullptr;
        g_autoptr(GVariant) value = nullptr;
        // The two strings are borrowed from the parameters; the value is a new reference, which
        // g_autoptr releases.
        g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
        // The subscription does not filter by key, so changes to other appearance settings arrive
        // here as well.
        if (std::strcmp(name_space, kNamespace) == 0 && std::strcmp(key, kKey) == 0) {
            static_cast<DesktopColourScheme*>(self)->apply(scheme_of(value));
        }
    });
}

}  // namespace keluna::shell::gtk
