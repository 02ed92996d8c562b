// Deliveries of links over the session bus, bounded before GApplication reads them.
#pragma once

#include <gio/gio.h>

namespace keluna::shell::gtk {

// Adds to `bus` a filter that cuts every incoming Open call of org.freedesktop.Application or
// org.gtk.Application to its first kMaxLinksPerDelivery links, with the line that says how many
// were dropped. Any program on the bus can make such a call: without the filter, GApplication
// makes a GFile of every link on the main loop before the shell can refuse any.
void bound_open_calls(GDBusConnection* bus);

}  // namespace keluna::shell::gtk
