// The location the portal's pages get. The engine keeps a page's "Allow" for as long as the page
// lives and asks no more, so a reset of the location in "Site Permissions…" (or another shell's
// "Block" read with the file) would not reach a page allowed before. The shell therefore gives
// the engine its positions itself, from the desktop's location service (GeoClue, on the system
// bus), and only while the portal may have them: from the moment it may not, the pages get no
// further position, and what they ask for fails ("the location is not allowed"): at once, and
// while a page still watches the location (which keeps the engine from asking the shell again),
// once a second, so that a request made meanwhile is answered too.
#pragma once

#include <gio/gio.h>
#include <webkit/webkit.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/glib/signal.hpp"

namespace keluna::shell::gtk {

class SitePermissionStore;

class LocationSource {
public:
    // Serves the geolocation manager of `context`; `desktop_id` names the application to the
    // location service (its desktop entry), which may ask the person in turn.
    LocationSource(WebKitWebContext* context, SitePermissionStore& store, std::string desktop_id);
    ~LocationSource();
    LocationSource(const LocationSource&) = delete;
    LocationSource& operator=(const LocationSource&) = delete;

private:
    // Starts or stops the service's client so that it runs exactly while the engine wants
    // positions and the portal may have them.
    void sync();
    void connect_service();
    void start_client();
    void stop_client();
    // Positions cannot be given: the engine's pending requests fail with `why`.
    void fail(const char* why);
    void service_failed(std::string_view why);
    void located(GVariant* properties);

    static gboolean on_start(WebKitGeolocationManager* manager, gpointer self);
    static void on_stop(WebKitGeolocationManager* manager, gpointer self);
    static void on_bus(GObject* source, GAsyncResult* result, gpointer self);
    static void on_client(GObject* bus, GAsyncResult* result, gpointer self);
    static void on_started(GObject* bus, GAsyncResult* result, gpointer self);
    static void on_location_updated(GDBusConnection* bus, const char* sender, const char* path,
                                    const char* interface, const char* signal, GVariant* parameters,
                                    gpointer self);
    static void on_location(GObject* bus, GAsyncResult* result, gpointer self);
    static gboolean on_refuse_again(gpointer self);

    WebKitGeolocationManager* manager_;  // the context's, which outlives the application
    SitePermissionStore& store_;
    std::string desktop_id_;
    std::size_t listening_ = 0;
    bool wanted_ = false;      // between the engine's start and stop
    bool connecting_ = false;  // the bus or the client is on its way
    bool running_ = false;     // the client was started
    bool failure_told_ = false;
    GObjectPtr<GDBusConnection> bus_;
    std::string client_;  // the service's client object, once it made one
    guint subscription_ = 0;
    guint refusing_ = 0;  // the timer that refuses again while the engine wants positions
    // Cancelled with this object: a late answer of the service finds nothing to act on.
    GObjectPtr<GCancellable> cancel_;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
