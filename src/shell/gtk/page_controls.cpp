// Back and forward: the actions behind Alt+Left and Alt+Right, and the mouse's back and
// forward buttons over the page.
#include "shell/gtk/guard.hpp"
#include "shell/gtk/internal.hpp"

namespace keluna::shell::gtk {
namespace {

// The buttons that X11 and Wayland number after the wheel's: back, then forward.
constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

WebKitWebView* view_of(gpointer record) {
    return static_cast<WindowRecord*>(record)->view.get();
}

void on_back(GSimpleAction*, GVariant*, gpointer record) {
    guarded("going back", [&] { webkit_web_view_go_back(view_of(record)); });
}

void on_forward(GSimpleAction*, GVariant*, gpointer record) {
    guarded("going forward", [&] { webkit_web_view_go_forward(view_of(record)); });
}

void on_button(GtkGestureClick* gesture, int, double, double, gpointer record) {
    guarded("following a mouse button", [&] {
        const guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
        if (button == kBackButton) {
            webkit_web_view_go_back(view_of(record));
        } else if (button == kForwardButton) {
            webkit_web_view_go_forward(view_of(record));
        } else {
            return;
        }
        gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
    });
}

}  // namespace

void attach_page_controls(WindowRecord& record) {
    const GActionEntry entries[] = {
        {"back", on_back, nullptr, nullptr, nullptr, {}},
        {"forward", on_forward, nullptr, nullptr, nullptr, {}},
    };
    g_action_map_add_action_entries(G_ACTION_MAP(record.actions.get()), entries,
                                    G_N_ELEMENTS(entries), &record);
    GtkGesture* click = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), 0);
    // Before the page sees the press: these buttons mean history, as in a browser.
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(click), GTK_PHASE_CAPTURE);
    g_signal_connect(click, "pressed", G_CALLBACK(on_button), &record);
    gtk_widget_add_controller(GTK_WIDGET(record.view.get()), GTK_EVENT_CONTROLLER(click));
}

}  // namespace keluna::shell::gtk
