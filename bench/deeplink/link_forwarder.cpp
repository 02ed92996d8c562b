// The floor for handing a link to the running shell, measured by probe.py next to the shell:
// a process that loads GLib and GIO only and passes the links it is started with to the
// primary instance of the bench shell over the session bus, as a GApplication launcher (it
// never becomes the primary itself). What the shell's own second instance takes above this is
// the loading of GTK, WebKit and their libraries, which forwarding a link does not use.
#include <gio/gio.h>

#include <string>

#include "app/builtin_settings.hpp"

int main(int argc, char** argv) {
    const std::string identifier(keluna::builtin_settings().identifier);
    g_autoptr(GApplication) application = g_application_new(
        identifier.c_str(),
        static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN | G_APPLICATION_IS_LAUNCHER));
    return g_application_run(application, argc, argv);
}
