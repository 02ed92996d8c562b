// Scripts that the web view runs at document start.
#pragma once

#include <webkit/webkit.h>

#include <string>

namespace keluna::shell::gtk {

// Adds a script that runs at document start, in the top frame only or in every frame, in the
// script world `world` or, when it is null, in the page's own.
void add_page_script(WebKitUserContentManager* content, const std::string& source,
                     bool main_frame_only, const char* world);

}  // namespace keluna::shell::gtk
