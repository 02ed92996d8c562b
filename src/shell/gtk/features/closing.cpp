#include "shell/gtk/features/closing.hpp"

#include <utility>

#include "shell/gtk/dialog_parts.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/window_parts.hpp"
#include "shell/text/i18n.hpp"

namespace keluna::shell::gtk {
namespace {

// The world of the window's own call into the page, which the page does not see.
constexpr char kWorld[] = "keluna-closing";

}  // namespace

WindowClosing::WindowClosing(WindowParts& parts, std::function<void()> close_window)
    : window_(parts.window), view_(parts.view), close_window_(std::move(close_window)) {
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
    if (settling_) {
        g_cancellable_cancel(settling_.get());
    }
    // The page waits for its question's answer: it may go.
    answer(true);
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
            ask_page();
            break;
        case Step::close:
            close_window_();
            break;
    }
}

void WindowClosing::ask_page() {
    if (answer_timer_ == 0) {
        answer_timer_ = g_timeout_add(static_cast<guint>(features::kPageAnswerTime.count()),
                                      &WindowClosing::on_answer_time_over, this);
    }
    if (settling_) {
        g_cancellable_cancel(settling_.get());
    }
    settling_ = adopt_object(g_cancellable_new());
    // The engine runs the page's beforeunload, which may want the person asked.
    asking_engine_ = true;
    webkit_web_view_try_close(view_);
    asking_engine_ = false;
    if (!closing_.waiting()) {
        return;  // closed already: the page has no beforeunload
    }
    // The page handles what it is sent in order: when this call has run, so has the request,
    // and any question it wanted put is before the person.
    webkit_web_view_evaluate_javascript(view_, "0", -1, kWorld, nullptr, settling_.get(),
                                        &WindowClosing::on_page_settled, this);
}

void WindowClosing::ask_person(WebKitScriptDialog* dialog) {
    page_question_ = webkit_script_dialog_ref(dialog);
    question_ = new_dialog(window_, _("Leave Page?"), 380);
    gtk_window_set_destroy_with_parent(question_, TRUE);

    GtkWidget* content = dialog_content(8);
    // The page's own words are not shown: a page could make them read as the shell's.
    GtkWidget* heading = gtk_label_new(_("Leave Page?"));
    gtk_widget_add_css_class(heading, "heading");
    gtk_label_set_xalign(GTK_LABEL(heading), 0);
    GtkWidget* body = gtk_label_new(_("Changes you made may not be saved."));
    gtk_label_set_xalign(GTK_LABEL(body), 0);
    gtk_label_set_wrap(GTK_LABEL(body), TRUE);
    gtk_box_append(GTK_BOX(content), heading);
    gtk_box_append(GTK_BOX(content), body);
    GtkWidget* stay = gtk_button_new_with_label(_("Stay on Page"));
    GtkWidget* leave = gtk_button_new_with_label(_("Leave Page"));
    gtk_widget_add_css_class(leave, "destructive-action");
    gtk_box_append(GTK_BOX(content), dialog_buttons(stay, leave));
    gtk_window_set_child(question_, content);
    // As the engine's own question: Enter leaves (the person asked to close), Escape stays.
    gtk_window_set_default_widget(question_, leave);
    close_on_escape(question_);

    // The dialog's own signals: it is gone before these connections are, so they hold no
    // reference on it (g_signal_connect), and its end is heard by a weak reference.
    g_signal_connect(leave, "clicked", G_CALLBACK(&WindowClosing::on_leave), this);
    g_signal_connect(stay, "clicked", G_CALLBACK(&WindowClosing::on_stay), this);
    g_signal_connect(question_, "close-request",
                     G_CALLBACK(&WindowClosing::on_question_close_request), this);
    g_object_weak_ref(G_OBJECT(question_), &WindowClosing::on_question_gone, this);
    gtk_window_present(question_);
    gtk_widget_grab_focus(leave);
}

void WindowClosing::answer(bool leave) {
    if (page_question_ != nullptr) {
        WebKitScriptDialog* question = std::exchange(page_question_, nullptr);
        webkit_script_dialog_confirm_set_confirmed(question, leave ? TRUE : FALSE);
        webkit_script_dialog_close(question);
        webkit_script_dialog_unref(question);
    }
    close_question();
}

void WindowClosing::person_chose(bool leave) {
    answer(leave);
    carry_out(closing_.person_answered(leave));
}

void WindowClosing::close_question() {
    GtkWindow* question = std::exchange(question_, nullptr);
    if (question == nullptr) {
        return;
    }
    g_object_weak_unref(G_OBJECT(question), &WindowClosing::on_question_gone, this);
    g_signal_handlers_disconnect_by_data(question, this);
    gtk_window_destroy(question);
}

gboolean WindowClosing::on_close_request(GtkWindow*, gpointer self) {
    guarded("closing the window", [&] {
        auto* closing = static_cast<WindowClosing*>(self);
        closing->carry_out(closing->closing_.requested());
        if (closing->question_ != nullptr) {
            gtk_window_present(closing->question_);
        }
    });
    // GTK would destroy the window at once: it goes only when the page agrees.
    return TRUE;
}

void WindowClosing::on_page_agreed(WebKitWebView*, gpointer self) {
    guarded("closing the window", [&] {
        auto* closing = static_cast<WindowClosing*>(self);
        // Only while the engine is being asked: then the page has no beforeunload. Later, the
        // engine may say so of a page that has not answered within its short time.
        if (closing->asking_engine_) {
            closing->carry_out(closing->closing_.page_settled());
        }
    });
}

void WindowClosing::on_page_settled(GObject* view, GAsyncResult* result, gpointer self) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;  // another request's, or the feature is gone
    }
    // An error is an answer too: a page whose process is gone has nothing to keep.
    guarded("closing the window", [&] {
        auto* closing = static_cast<WindowClosing*>(self);
        closing->carry_out(closing->closing_.page_settled());
    });
}

gboolean WindowClosing::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog,
                                         gpointer self) {
    return guarded("closing the window", FALSE, [&]() -> gboolean {
        if (webkit_script_dialog_get_dialog_type(dialog) !=
            WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
            return FALSE;
        }
        auto* closing = static_cast<WindowClosing*>(self);
        if (!closing->closing_.page_asks_person()) {
            return FALSE;  // the page is leaving for another: the engine asks
        }
        closing->carry_out(features::Closing::Step::nothing);  // no time runs out on a person
        closing->ask_person(dialog);
        return TRUE;
    });
}

gboolean WindowClosing::on_answer_time_over(gpointer self) {
    guarded("closing the window", [&] {
        auto* closing = static_cast<WindowClosing*>(self);
        closing->answer_timer_ = 0;
        closing->carry_out(closing->closing_.answer_time_over());
    });
    return G_SOURCE_REMOVE;
}

void WindowClosing::on_leave(GtkButton*, gpointer self) {
    guarded("closing the window", [&] { static_cast<WindowClosing*>(self)->person_chose(true); });
}

void WindowClosing::on_stay(GtkButton*, gpointer self) {
    guarded("closing the window", [&] { static_cast<WindowClosing*>(self)->person_chose(false); });
}

gboolean WindowClosing::on_question_close_request(GtkWindow*, gpointer self) {
    on_stay(nullptr, self);
    return TRUE;  // person_chose() has destroyed it
}

void WindowClosing::on_question_gone(gpointer self, GObject*) {
    // Destroyed with the window (or by the desktop): the person did not choose to leave.
    guarded("closing the window", [&] {
        auto* closing = static_cast<WindowClosing*>(self);
        closing->question_ = nullptr;
        closing->person_chose(false);
    });
}

}  // namespace keluna::shell::gtk
