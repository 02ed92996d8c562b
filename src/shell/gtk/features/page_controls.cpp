/*
 * Steps the web view through its history from two inputs: window actions and extra mouse buttons.
 * Both end in the same WebKit calls, and each callback reaches its object through the `self`
 * pointer given at registration.
 */
#include "shell/gtk/features/page_controls.hpp"

#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/window_parts.hpp"

#include <array>

namespace keluna::shell::gtk {
namespace {

// The buttons that X11 and Wayland number after the wheel's: back, then forward.
constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

}  // namespace

PageControls::PageControls(WindowParts& parts)
    : view_(parts.view),
      actions_(parts.actions,
               std::to_array<GActionEntry>({
                   {"back", &PageControls::on_back, nullptr, nullptr, nullptr, {}},
                   {"forward", &PageControls::on_forward, nullptr, nullptr, nullptr, {}},
               }),
               this) {
    GtkGesture* click = gtk_gesture_click_new();
    // Button 0 stands for any button. The gesture hears only the primary one by default, so 8 and
    // 9 would never arrive.
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), 0);
    // Before the page sees the press: these buttons mean history, as in a browser.
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(click), GTK_PHASE_CAPTURE);
    connections_.connect(click, "pressed", G_CALLBACK(&PageControls::on_button), this);
    // The widget takes over the controller's reference, so `click` is not released here.
    gtk_widget_add_controller(GTK_WIDGET(view_), GTK_EVENT_CONTROLLER(click));
}

void PageControls::on_back(GSimpleAction*, GVariant*, gpointer self) {
    guarded("going back",
            [&] { webkit_web_view_go_back(static_cast<PageControls*>(self)->view_); });
}

void PageControls::on_forward(GSimpleAction*, GVariant*, gpointer self) {
    guarded("going forward",
            [&] { webkit_web_view_go_forward(static_cast<PageControls*>(self)->view_); });
}

void PageControls::on_button(GtkGestureClick* gesture, int, double, double, gpointer self) {
    guarded("following a mouse button", [&] {
        WebKitWebView* view = static_cast<PageControls*>(self)->view_;
        const guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
        if (button == kBackButton) {
            webkit_web_view_go_back(view);
        } else if (button == kForwardButton) {
            webkit_web_view_go_forward(view);
        } else {
            // Left unclaimed, so a plain left click (button 1) still goes on to the page.
            return;
        }
        // Claimed only after a history step: the press stops here and the page does not act on it
        // as well.
        gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
    });
}

}  // namespace keluna::shell::gtk
