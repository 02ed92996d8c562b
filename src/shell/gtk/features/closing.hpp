// Closing the window asks the page first: its ×, the window manager's close (Alt+F4), Close
// Window (Ctrl+W) and Quit (Ctrl+Q, the tray's Quit) all reach the window's close request,
// which asks the engine to close the page: its beforeunload runs, and when it wants the person
// asked, the window asks them ("Leave Page" or "Stay on Page"). The window closes when the
// page has settled the request without a question, when the person chose to leave, or when the
// page has not answered in time; the person who chose to stay keeps the window and their work
// (shell/features/closing.hpp says why the engine's own answer does not decide).
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>

#include "shell/features/closing.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"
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
    void ask_page();
    void ask_person(WebKitScriptDialog* dialog);
    // Gives the page its question's answer and closes the question (the window is left as it
    // is: the feature's end answers too).
    void answer(bool leave);
    // The person's answer: given to the page, and the window closed or kept by it.
    void person_chose(bool leave);
    void close_question();

    static gboolean on_close_request(GtkWindow* window, gpointer self);
    static void on_page_agreed(WebKitWebView* view, gpointer self);
    static void on_page_settled(GObject* view, GAsyncResult* result, gpointer self);
    static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog,
                                     gpointer self);
    static gboolean on_answer_time_over(gpointer self);
    static void on_leave(GtkButton* button, gpointer self);
    static void on_stay(GtkButton* button, gpointer self);
    static gboolean on_question_close_request(GtkWindow* question, gpointer self);
    static void on_question_gone(gpointer self, GObject* question);

    GtkWindow* window_;    // the window's, which outlives its features
    WebKitWebView* view_;  // likewise
    std::function<void()> close_window_;
    features::Closing closing_;
    guint answer_timer_ = 0;
    // True while the engine is being asked to close the page: a "close" it emits then needed
    // no answer from the page. Any later one is not an answer the window can trust.
    bool asking_engine_ = false;
    // This request's wait for the page to settle it; a later request's replaces it, so that
    // an earlier request's late answer is not taken for the new one's.
    GObjectPtr<GCancellable> settling_;
    // The page's question, while the person has it before them.
    WebKitScriptDialog* page_question_ = nullptr;  // one reference, taken while it is asked
    // Its dialog while it is open: GTK's list of windows holds it, nothing here does (see
    // permissions/dialog.hpp).
    GtkWindow* question_ = nullptr;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
