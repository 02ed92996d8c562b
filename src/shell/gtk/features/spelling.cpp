#include "shell/gtk/features/spelling.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/features/spelling.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/window_parts.hpp"

namespace keluna::shell::gtk {
namespace {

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
    if (webkit_web_context_get_spell_checking_enabled(webkit_web_view_get_context(view_))) {
        return;
    }
    // Before the page's own handling of the event, which it never stops.
    first_use_ = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(first_use_, GTK_PHASE_CAPTURE);
    connections_.connect(first_use_, "event", G_CALLBACK(&SpellChecking::on_event), this);
    gtk_widget_add_controller(GTK_WIDGET(view_), first_use_);
}

SpellChecking::~SpellChecking() {
    stop_listening();
    if (idle_ != 0) {
        g_source_remove(idle_);
    }
}

void SpellChecking::stop_listening() {
    if (first_use_ != nullptr) {
        connections_.disconnect(first_use_);
        gtk_widget_remove_controller(GTK_WIDGET(view_), std::exchange(first_use_, nullptr));
    }
}

gboolean SpellChecking::on_event(GtkEventControllerLegacy*, GdkEvent* event, gpointer self) {
    guarded("turning on spell checking", [&] {
        const GdkEventType type = gdk_event_get_event_type(event);
        if (type != GDK_BUTTON_PRESS && type != GDK_KEY_PRESS && type != GDK_TOUCH_BEGIN) {
            return;
        }
        auto* spelling = static_cast<SpellChecking*>(self);
        // The controller itself goes in the idle call: not while GTK hands it this event.
        spelling->connections_.disconnect(spelling->first_use_);
        // After what the click or key sets off is on the screen.
        spelling->idle_ =
            g_idle_add_full(G_PRIORITY_LOW, &SpellChecking::on_idle, spelling, nullptr);
    });
    return GDK_EVENT_PROPAGATE;
}

gboolean SpellChecking::on_idle(gpointer self) {
    guarded("turning on spell checking", [&] {
        auto* spelling = static_cast<SpellChecking*>(self);
        spelling->idle_ = 0;
        spelling->stop_listening();
        turn_on(webkit_web_view_get_context(spelling->view_));
    });
    return G_SOURCE_REMOVE;
}

}  // namespace keluna::shell::gtk
