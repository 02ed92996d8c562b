// Spell checking in the page's editable fields, in the person's languages (from the locale).
// The engine loads the dictionaries on the main thread as it is turned on, so it is turned on
// once the first page has loaded rather than before anything is shown; it is the web
// context's, so the first window's first load turns it on for every window.
#pragma once

#include <webkit/webkit.h>

#include "shell/gtk/signal.hpp"

namespace keluna::shell::gtk {

struct WindowParts;

class SpellChecking {
public:
    explicit SpellChecking(WindowParts& parts);
    SpellChecking(const SpellChecking&) = delete;
    SpellChecking& operator=(const SpellChecking&) = delete;

private:
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

    Connections connections_;
};

}  // namespace keluna::shell::gtk
