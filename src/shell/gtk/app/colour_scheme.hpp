// The desktop's dark or light setting, followed: the settings portal's appearance setting
// (org.freedesktop.portal.Settings, org.freedesktop.appearance color-scheme), read at start and
// whenever it changes, sets GTK's dark preference for the application, which the window's
// widgets and the pages' prefers-color-scheme follow; where the portal says nothing, GTK's own
// preference stands (shell/features/colour_scheme.hpp).
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <optional>

#include "shell/gtk/glib/gobject_ptr.hpp"

namespace keluna::shell::gtk {

class DesktopColourScheme {
public:
    // Reads the setting from the session bus's portal, without waiting for it.
    DesktopColourScheme();
    ~DesktopColourScheme();
    DesktopColourScheme(const DesktopColourScheme&) = delete;
    DesktopColourScheme& operator=(const DesktopColourScheme&) = delete;

private:
    void read(const char* method);
    void apply(std::optional<std::uint32_t> portal_scheme);

    static void on_read(GObject* bus, GAsyncResult* result, gpointer self);
    static void on_changed(GDBusConnection* bus, const char* sender, const char* path,
                           const char* interface, const char* signal, GVariant* parameters,
                           gpointer self);

    bool gtk_prefers_dark_ = false;  // GTK's own, as the shell started
    GObjectPtr<GDBusConnection> bus_;
    guint subscription_ = 0;
    // Cancelled with this object: a late answer finds nothing to act on.
    GObjectPtr<GCancellable> cancel_;
};

}  // namespace keluna::shell::gtk
