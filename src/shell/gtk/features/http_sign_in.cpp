/*
 * Answers the web view's HTTP and proxy sign-in requests through one dialog at a time.
 * on_authenticate queues a request and show_next builds the dialog for the front of the queue, so
 * an open dialog and waiting_.front() belong together. The buttons and the close request lead to
 * answer(), which takes the front request off, answers it, closes the dialog and shows the next.
 * Two other ends lead on to the next request as well: on_cancelled, when the engine drops the
 * request, and on_dialog_gone, when something else destroys the dialog.
 */
#include "shell/gtk/features/http_sign_in.hpp"

#include <string>

#include "shell/features/http_sign_in.hpp"
#include "shell/gtk/dialog_parts.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/window_parts.hpp"
#include "shell/text/i18n.hpp"

namespace keluna::shell::gtk {
namespace {

// A missing realm becomes an empty text, which show_next leaves out of the dialog. A proxy is
// named by the request's own host and port, a site by its security origin. Without an origin only
// the host is passed on, with an empty scheme and port 0.
features::HttpSignInText words_for(WebKitAuthenticationRequest* request) {
    const char* realm = webkit_authentication_request_get_realm(request);
    const std::string_view realm_text = realm != nullptr ? realm : "";
    if (webkit_authentication_request_is_for_proxy(request) != FALSE) {
        const char* host = webkit_authentication_request_get_host(request);
        return features::proxy_sign_in_text(host != nullptr ? host : "",
                                            webkit_authentication_request_get_port(request),
                                            realm_text);
    }
    WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request);
    if (origin == nullptr) {
        const char* host = webkit_authentication_request_get_host(request);
        return features::site_sign_in_text("", host != nullptr ? host : "", 0, realm_text);
    }
    const char* scheme = webkit_security_origin_get_protocol(origin);
    const char* host = webkit_security_origin_get_host(origin);
    features::HttpSignInText words =
        features::site_sign_in_text(scheme != nullptr ? scheme : "", host != nullptr ? host : "",
                                    webkit_security_origin_get_port(origin), realm_text);
    // The caller owns the origin it was given, and scheme and host point into it, so it is
    // released only once the words are made.
    webkit_security_origin_unref(origin);
    return words;
}

GtkWidget* left_label(const std::string& text) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    // The realm is the server's text and may be one long word, so lines may break inside words
    // too.
    gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    return label;
}

}  // namespace

HttpSignIn::HttpSignIn(WindowParts& parts) : window_(parts.window) {
    connections_.connect(parts.view, "authenticate", G_CALLBACK(&HttpSignIn::on_authenticate),
                         this);
}

// The signals go first: a cancel below must not run on_cancelled, which would pop the queue during
// the loop and open a dialog for the next request. With the queue empty, only the dialog itself is
// left to close.
HttpSignIn::~HttpSignIn() {
    connections_.disconnect_all();
    request_connections_.disconnect_all();
    for (const auto& request : waiting_) {
        webkit_authentication_request_cancel(request.get());
    }
    waiting_.clear();
    close_dialog();
}

void HttpSignIn::show_next() {
    // Callers need not check anything first: an open dialog keeps its request, and an empty queue
    // shows nothing.
    if (dialog_ != nullptr || waiting_.empty()) {
        return;
    }
    WebKitAuthenticationRequest* request = waiting_.front().get();
    request_connections_.connect(request, "cancelled", G_CALLBACK(&HttpSignIn::on_cancelled), this);
    const features::HttpSignInText words = words_for(request);

    dialog_ = new_dialog(window_, _("Sign In"), 420);

    GtkWidget* content = dialog_content(8);
    GtkWidget* heading = left_label(words.heading);
    gtk_widget_add_css_class(heading, "heading");
    gtk_box_append(GTK_BOX(content), heading);
    if (!words.realm.empty()) {
        gtk_box_append(GTK_BOX(content), left_label(words.realm));
    }
    GtkWidget* user_label = left_label(_("User name"));
    GtkWidget* user = gtk_entry_new();
    GtkWidget* password_label = left_label(_("Password"));
    GtkWidget* password = gtk_password_entry_new();
    gtk_password_entry_set_show_peek_icon(GTK_PASSWORD_ENTRY(password), TRUE);
    gtk_label_set_mnemonic_widget(GTK_LABEL(user_label), user);
    gtk_label_set_mnemonic_widget(GTK_LABEL(password_label), password);
    gtk_accessible_update_relation(GTK_ACCESSIBLE(user), GTK_ACCESSIBLE_RELATION_LABELLED_BY,
                                   user_label, nullptr, -1);
    gtk_accessible_update_relation(GTK_ACCESSIBLE(password), GTK_ACCESSIBLE_RELATION_LABELLED_BY,
                                   password_label, nullptr, -1);
    gtk_box_append(GTK_BOX(content), user_label);
    gtk_box_append(GTK_BOX(content), user);
    gtk_box_append(GTK_BOX(content), password_label);
    gtk_box_append(GTK_BOX(content), password);
    user_ = GTK_EDITABLE(user);
    password_ = GTK_EDITABLE(password);
    if (WebKitCredential* proposed =
            webkit_authentication_request_get_proposed_credential(request)) {
        // Only the user name is filled in from the proposed credential, not its password. The
        // entry copies the text, so the credential can be freed right after.
        if (const char* name = webkit_credential_get_username(proposed)) {
            gtk_editable_set_text(user_, name);
        }
        webkit_credential_free(proposed);
    }
    remember_ = nullptr;
    // Only where the engine can keep it (in the desktop's keyring): else it would promise what
    // it cannot do.
    if (webkit_authentication_request_can_save_credentials(request) != FALSE) {
        remember_ = GTK_CHECK_BUTTON(gtk_check_button_new_with_label(_("Remember password")));
        gtk_box_append(GTK_BOX(content), GTK_WIDGET(remember_));
    }
    GtkWidget* cancel = gtk_button_new_with_label(_("Cancel"));
    GtkWidget* sign_in = gtk_button_new_with_label(_("Sign In"));
    gtk_widget_add_css_class(sign_in, "suggested-action");
    gtk_box_append(GTK_BOX(content), dialog_buttons(cancel, sign_in));
    gtk_window_set_child(dialog_, content);
    gtk_window_set_default_widget(dialog_, sign_in);
    gtk_entry_set_activates_default(GTK_ENTRY(user), TRUE);
    // A password entry is not a GtkEntry, so the setter used for the user name does not apply; the
    // property does the same.
    g_object_set(password, "activates-default", TRUE, nullptr);

    // Escape answers as Cancel does.
    close_on_escape(dialog_);

    // The dialog's own signals: it is gone before these connections are, so they hold no
    // reference on it (g_signal_connect), and its end is heard by a weak reference.
    g_signal_connect(sign_in, "clicked", G_CALLBACK(&HttpSignIn::on_sign_in), this);
    g_signal_connect(cancel, "clicked", G_CALLBACK(&HttpSignIn::on_cancel), this);
    g_signal_connect(dialog_, "close-request", G_CALLBACK(&HttpSignIn::on_close_request), this);
    g_object_weak_ref(G_OBJECT(dialog_), &HttpSignIn::on_dialog_gone, this);
    gtk_window_present(dialog_);
    // With a user name already filled in, only the password is left to type.
    gtk_widget_grab_focus(gtk_editable_get_text(user_)[0] != '\0' ? password : user);
}

// Ends the request on show and moves on to the next. The order matters: the fields belong to the
// dialog, so they are read before close_dialog, and show_next does nothing while dialog_ is still
// set.
void HttpSignIn::answer(bool sign_in) {
    if (waiting_.empty()) {
        close_dialog();
        return;
    }
    GObjectPtr<WebKitAuthenticationRequest> request = std::move(waiting_.front());
    waiting_.pop_front();
    // Disconnected before the request is answered: a "cancelled" signal arriving now would make
    // on_cancelled pop the next request, as this one has already left the queue.
    request_connections_.disconnect_all();
    if (sign_in && user_ != nullptr && password_ != nullptr) {
        // Without the check box, or with it unticked, the credential lasts for the session only.
        const bool remember =
            remember_ != nullptr && gtk_check_button_get_active(remember_) != FALSE;
        WebKitCredential* credential =
            webkit_credential_new(gtk_editable_get_text(user_), gtk_editable_get_text(password_),
                                  remember ? WEBKIT_CREDENTIAL_PERSISTENCE_PERMANENT
                                           : WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
        webkit_authentication_request_authenticate(request.get(), credential);
        webkit_credential_free(credential);
    } else {
        webkit_authentication_request_cancel(request.get());
    }
    close_dialog();
    show_next();
}

void HttpSignIn::close_dialog() {
    GtkWindow* dialog = dialog_;
    if (dialog == nullptr) {
        return;
    }
    // The weak reference and the handlers go before the dialog is destroyed; otherwise its end
    // would reach on_dialog_gone, which takes it for an outside one and cancels the next request
    // in the queue.
    g_object_weak_unref(G_OBJECT(dialog), &HttpSignIn::on_dialog_gone, this);
    g_signal_handlers_disconnect_by_data(dialog, this);
    dialog_ = nullptr;
    user_ = nullptr;
    password_ = nullptr;
    remember_ = nullptr;
    gtk_window_destroy(dialog);
}

gboolean HttpSignIn::on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                     gpointer self) {
    return guarded("asking for a sign-in", FALSE, [&]() -> gboolean {
        auto* sign_in = static_cast<HttpSignIn*>(self);
        // The queue includes the request on show, so with a bound of 8 one is shown and seven
        // wait; a ninth is cancelled at once. TRUE tells the engine that the request is handled
        // here, even when the answer comes later.
        if (sign_in->waiting_.size() >= kMostWaiting) {
            webkit_authentication_request_cancel(request);
            return TRUE;
        }
        sign_in->waiting_.push_back(ref_object(request));
        sign_in->show_next();
        return TRUE;
    });
}

void HttpSignIn::on_cancelled(WebKitAuthenticationRequest*, gpointer self) {
    guarded("closing the sign-in", [&] {
        auto* sign_in = static_cast<HttpSignIn*>(self);
        // The engine gave up the request on show (its page went): nothing to answer.
        if (!sign_in->waiting_.empty()) {
            // Only the request on show has this signal connected, so the one that ended is the
            // front one.
            sign_in->waiting_.pop_front();
        }
        sign_in->request_connections_.disconnect_all();
        sign_in->close_dialog();
        sign_in->show_next();
    });
}

void HttpSignIn::on_sign_in(GtkButton*, gpointer self) {
    guarded("signing in", [&] { static_cast<HttpSignIn*>(self)->answer(true); });
}

void HttpSignIn::on_cancel(GtkButton*, gpointer self) {
    guarded("cancelling the sign-in", [&] { static_cast<HttpSignIn*>(self)->answer(false); });
}

gboolean HttpSignIn::on_close_request(GtkWindow*, gpointer self) {
    guarded("cancelling the sign-in", [&] { static_cast<HttpSignIn*>(self)->answer(false); });
    return TRUE;  // answer() has destroyed it already
}

void HttpSignIn::on_dialog_gone(gpointer self, GObject*) {
    guarded("closing the sign-in", [&] {
        // Destroyed by something else than its answer: the request is cancelled, not left
        // waiting.
        auto* sign_in = static_cast<HttpSignIn*>(self);
        // The widgets are already going, so the pointers are cleared first: answer() then finds no
        // dialog to close, cancels the request and can open a dialog for the next one.
        sign_in->dialog_ = nullptr;
        sign_in->user_ = nullptr;
        sign_in->password_ = nullptr;
        sign_in->remember_ = nullptr;
        sign_in->answer(false);
    });
}

}  // namespace keluna::shell::gtk
