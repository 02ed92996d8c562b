// Spell checking in the page's editable fields, in the person's languages (from the locale).
// The engine loads the dictionaries on the main thread as the languages are set (100 to 180 ms
// for one language on the machines we measured), so it is turned on once the first page has
// loaded and drawn, not before anything is shown. It is the web context's: the first window's
// first load turns it on for every window.
#pragma once

#include <webkit/webkit.h>

#include "shell/gtk/signal.hpp"

namespace keluna::shell::gtk {

struct WindowParts;

class SpellChecking {
public:
    explicit SpellChecking(WindowParts& parts);
    ~SpellChecking();
    SpellChecking(const SpellChecking&) = delete;
    SpellChecking& operator=(const SpellChecking&) = delete;

private:
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean on_idle(gpointer self);

    WebKitWebView* view_;  // the window's, which outlives its features
    guint idle_ = 0;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
