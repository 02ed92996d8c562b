// Spell checking in the page's editable fields, in the person's languages (from the locale).
// The engine loads the spell checker and its dictionaries on the main thread as the languages
// are set (100 to 180 ms and 8 MiB for one language on the machines we measured), so it is
// turned on at first use: when the person first clicks or types in a page, after what is due on
// the screen, while the hand moves on to the keyboard. A portal only read never pays for it. It
// is the web context's: the first window to be used turns it on for every window.
#pragma once

#include <webkit/webkit.h>

#include "shell/gtk/glib/signal.hpp"

namespace keluna::shell::gtk {

struct WindowParts;

class SpellChecking {
public:
    explicit SpellChecking(WindowParts& parts);
    ~SpellChecking();
    SpellChecking(const SpellChecking&) = delete;
    SpellChecking& operator=(const SpellChecking&) = delete;

private:
    static gboolean on_event(GtkEventControllerLegacy* controller, GdkEvent* event, gpointer self);
    static gboolean on_idle(gpointer self);
    void stop_listening();

    WebKitWebView* view_;                      // the window's, which outlives its features
    GtkEventController* first_use_ = nullptr;  // owned by the view while listening
    guint idle_ = 0;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
