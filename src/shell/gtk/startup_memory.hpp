// Memory that start-up used and gave back, returned to the system once the first page is in.
#pragma once

#include <webkit/webkit.h>

namespace keluna::shell::gtk {

// After the first load of `view` has finished and the window has drawn it, the heap's free
// pages go back to the system, once.
void release_startup_memory(WebKitWebView* view);

}  // namespace keluna::shell::gtk
