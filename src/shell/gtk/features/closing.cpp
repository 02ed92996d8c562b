#include "shell/gtk/features/closing.hpp"

#include <utility>

#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/window_parts.hpp"

namespace keluna::shell::gtk {

WindowClosing::WindowClosing(WindowParts& parts, std::function<void()> close_window)
    : view_(parts.view), close_window_(std::move(close_window)) {
    connections_.connect(parts.window, "close-request",
                         G_CALLBACK(&WindowClosing::on_close_request), this);
    connections_.connect(view_, "close", G_CALLBACK(&WindowClosing::on_page_agreed), this);
    connections_.connect(view_, "script-dialog", G_CALLBACK(&WindowClosing::on_script_dialog),
                         this);
}

WindowClosing::~WindowClosing() {
    connections_.disconnect_all();
    if (answer_timer_ != 0) {
        g_source_remove(answer_timer_);
    }
}

void WindowClosing::carry_out(features::Closing::Step step) {
    using Step = features::Closing::Step;
    if (!closing_.waiting() && answer_timer_ != 0) {
        g_source_remove(std::exchange(answer_timer_, 0));
    }
    switch (step) {
        case Step::nothing:
            break;
        case Step::ask_page:
            if (answer_timer_ == 0) {
                answer_timer_ = g_timeout_add(static_cast<guint>(features::kPageAnswerTime.count()),
                                              &WindowClosing::on_answer_time_over, this);
            }
            // The engine runs the page's beforeunload and emits "close" if the page may go.
            webkit_web_view_try_close(view_);
            break;
        case Step::close:
            close_window_();
            break;
    }
}

gboolean WindowClosing::on_close_request(GtkWindow*, gpointer self) {
    guarded("closing the window", [&] {
        auto* closing = static_cast<WindowClosing*>(self);
        closing->carry_out(closing->closing_.requested());
    });
    // GTK would destroy the window at once: it goes only when the page agrees.
    return TRUE;
}

void WindowClosing::on_page_agreed(WebKitWebView*, gpointer self) {
    guarded("closing the window", [&] {
        auto* closing = static_cast<WindowClosing*>(self);
        closing->carry_out(closing->closing_.page_agreed());
    });
}

gboolean WindowClosing::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog,
                                         gpointer self) {
    guarded("closing the window", [&] {
        if (webkit_script_dialog_get_dialog_type(dialog) ==
            WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
            auto* closing = static_cast<WindowClosing*>(self);
            closing->closing_.person_asked();
            closing->carry_out(features::Closing::Step::nothing);
        }
    });
    // The engine's own dialog asks the person.
    return FALSE;
}

gboolean WindowClosing::on_answer_time_over(gpointer self) {
    guarded("closing the window", [&] {
        auto* closing = static_cast<WindowClosing*>(self);
        closing->answer_timer_ = 0;
        closing->carry_out(closing->closing_.answer_time_over());
    });
    return G_SOURCE_REMOVE;
}

}  // namespace keluna::shell::gtk
