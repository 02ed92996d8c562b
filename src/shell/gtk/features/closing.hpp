// Closing the window asks the page first: its ×, the window manager's close (Alt+F4), Close
// Window (Ctrl+W) and Quit (Ctrl+Q, the tray's Quit) all reach the window's close request, which
// asks the engine to close the page (its beforeunload runs, and the engine's "Leave Page" or
// "Stay on Page" question with it). The window closes when the page agrees, or when it has not
// answered in time; the person who chose to stay keeps the window and their work.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>

#include "shell/features/closing.hpp"
#include "shell/gtk/glib/signal.hpp"

namespace keluna::shell::gtk {

struct WindowParts;

class WindowClosing {
public:
    // `close_window` closes the window for good, once the page agreed or did not answer.
    WindowClosing(WindowParts& parts, std::function<void()> close_window);
    ~WindowClosing();
    WindowClosing(const WindowClosing&) = delete;
    WindowClosing& operator=(const WindowClosing&) = delete;

private:
    void carry_out(features::Closing::Step step);

    static gboolean on_close_request(GtkWindow* window, gpointer self);
    static void on_page_agreed(WebKitWebView* view, gpointer self);
    static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog,
                                     gpointer self);
    static gboolean on_answer_time_over(gpointer self);

    WebKitWebView* view_;  // the window's, which outlives its features
    std::function<void()> close_window_;
    features::Closing closing_;
    guint answer_timer_ = 0;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
