/*
 * Turns on spell checking for the web context shared by the windows, once a first page load has
 * finished and the main loop is idle. The constructor listens for the load only if checking is
 * still off, the load handler schedules one low-priority idle call, and that call sets the
 * languages and enables checking. The context's own enabled flag is the state shared between
 * windows, so it is looked at again just before the work.
 */
#include "shell/gtk/features/spell_checking.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/features/spelling.hpp"
#include "shell/gtk/guard.hpp"
#include "shell/gtk/window.hpp"

namespace keluna::shell::gtk {
namespace {

// Keeps an unset variable apart from one set to nothing: the first gives nullopt, the second an
// empty view. The view borrows the environment's text and is meant for use at once.
std::optional<std::string_view> variable(const char* name) {
    const char* value = g_getenv(name);
    return value != nullptr ? std::optional<std::string_view>(value) : std::nullopt;
}

void turn_on(WebKitWebContext* context) {
    if (webkit_web_context_get_spell_checking_enabled(context)) {
        return;  // another window's first load did
    }
    const std::vector<std::string> languages = features::spelling_languages(
        {variable("LANGUAGE"), variable("LC_ALL"), variable("LC_MESSAGES"), variable("LANG")});
    // These pointers borrow from `languages`, which must stay alive and unchanged until the engine
    // has been given the list. The closing null marks the list's end.
    std::vector<const char*> names;
    for (const std::string& language : languages) {
        names.push_back(language.c_str());
    }
    names.push_back(nullptr);
    // Languages without an installed dictionary are left out by the engine itself.
    webkit_web_context_set_spell_checking_languages(context, names.data());
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace

SpellChecking::SpellChecking(WindowParts& parts) : view_(parts.view) {
    if (!webkit_web_context_get_spell_checking_enabled(webkit_web_view_get_context(view_))) {
        connections_.connect(view_, "load-changed", G_CALLBACK(&SpellChecking::on_load_changed),
                             this);
    }
}

// The idle call holds a bare pointer to this object, so one still due must be removed before the
// object goes.
SpellChecking::~SpellChecking() {
    if (idle_ != 0) {
        g_source_remove(idle_);
    }
}

void SpellChecking::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_FINISHED) {
        return;
    }
    guarded("turning on spell checking", [&] {
        auto* spelling = static_cast<SpellChecking*>(self);
        // One finished load is enough. Left connected, a second load could schedule another idle
        // call and overwrite the id of the first, which the destructor could then no longer
        // remove.
        spelling->connections_.disconnect(view);
        // After what is due on the screen: the page's first frames come first.
        spelling->idle_ =
            g_idle_add_full(G_PRIORITY_LOW, &SpellChecking::on_idle, spelling, nullptr);
    });
}

gboolean SpellChecking::on_idle(gpointer self) {
    guarded("turning on spell checking", [&] {
        auto* spelling = static_cast<SpellChecking*>(self);
        // The source ends with this call, so its id is cleared to keep the destructor from
        // removing it again.
        spelling->idle_ = 0;
        turn_on(webkit_web_view_get_context(spelling->view_));
    });
    return G_SOURCE_REMOVE;
}

}  // namespace keluna::shell::gtk
