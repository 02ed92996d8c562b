// A site's own HTTP sign-in (Basic or Digest, or a proxy's): the engine hands the request to
// the window, which asks for a user name and password in a dialog that names the site as its
// address does (shell/features/http_sign_in.hpp). Cancel, Escape and the dialog's × cancel the
// request; a request the engine gives up (the page went) takes its dialog with it. One
// dialog at a time; the requests that come meanwhile wait their turn, within a bound.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <deque>

#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/glib/signal.hpp"

namespace keluna::shell::gtk {

struct WindowParts;

class HttpSignIn {
public:
    explicit HttpSignIn(WindowParts& parts);
    ~HttpSignIn();
    HttpSignIn(const HttpSignIn&) = delete;
    HttpSignIn& operator=(const HttpSignIn&) = delete;

    // Requests waiting for the dialog beyond this are cancelled: a page cannot pile them up.
    static constexpr std::size_t kMostWaiting = 8;

private:
    void show_next();
    // Answers the request on show (with the dialog's credential, or none) and closes its dialog.
    void answer(bool sign_in);
    void close_dialog();

    static gboolean on_authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request,
                                    gpointer self);
    static void on_cancelled(WebKitAuthenticationRequest* request, gpointer self);
    static void on_sign_in(GtkButton* button, gpointer self);
    static void on_cancel(GtkButton* button, gpointer self);
    static gboolean on_close_request(GtkWindow* window, gpointer self);
    static void on_dialog_gone(gpointer self, GObject* dialog);

    GtkWindow* window_;  // the window's, which outlives its features
    std::deque<GObjectPtr<WebKitAuthenticationRequest>> waiting_;  // the front one is on show
    // The dialog while it is open: GTK's list of windows holds it, nothing here does (see
    // permissions/dialog.hpp).
    GtkWindow* dialog_ = nullptr;
    GtkEditable* user_ = nullptr;      // belongs to the dialog
    GtkEditable* password_ = nullptr;  // likewise
    GtkCheckButton* remember_ = nullptr;
    Connections connections_;
    Connections request_connections_;  // the request on show
};

}  // namespace keluna::shell::gtk
