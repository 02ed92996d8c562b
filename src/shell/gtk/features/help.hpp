// The Help menu's own command: the application's website (the identity's), opened as "Open in
// Browser" opens a page, through the program's road for a page's new window.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "shell/gtk/glib/actions.hpp"

namespace keluna::shell::gtk {

struct WindowParts;
class PageLoads;

class HelpCommands {
public:
    HelpCommands(WindowParts& parts, PageLoads& loads);
    HelpCommands(const HelpCommands&) = delete;
    HelpCommands& operator=(const HelpCommands&) = delete;

private:
    static void on_website(GSimpleAction* action, GVariant* parameter, gpointer self);

    PageLoads& loads_;
    std::string website_;
    FeatureActions actions_;
};

}  // namespace keluna::shell::gtk
