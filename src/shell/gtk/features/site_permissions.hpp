// The portal may ask, the person decides: the web view's permission requests (notifications,
// the camera, the location, ...) are answered from the application's remembered decisions, or
// refused, or put to the person in a bar above the page ("KELUNA wants to show notifications",
// "Block", "Allow"). A bar that goes without an answer (the page moves on, the bar or the window
// is closed) is "not now": nothing is kept. The page's queries of its permissions are answered
// from the same decisions.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <deque>

#include "shell/features/site_permissions.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/glib/signal.hpp"

namespace keluna::shell::gtk {

struct WindowParts;
class SitePermissionStore;

class PermissionPrompts {
public:
    PermissionPrompts(WindowParts& parts, SitePermissionStore& store);
    ~PermissionPrompts();
    PermissionPrompts(const PermissionPrompts&) = delete;
    PermissionPrompts& operator=(const PermissionPrompts&) = delete;

    // Requests waiting for the bar beyond this are refused: a page cannot queue up prompts.
    static constexpr std::size_t kMostWaiting = 8;

private:
    struct Pending {
        GObjectPtr<WebKitPermissionRequest> request;
        features::PermissionKind kind;
        std::string origin;
    };

    void decide(Pending pending);
    void show_next();
    void answer(features::PromptOutcome outcome);
    // Every request still waiting, the one on show included, is "not now".
    void dismiss_all();

    static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                          gpointer self);
    static gboolean on_query_permission_state(WebKitWebView* view,
                                              WebKitPermissionStateQuery* query, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_allow(GtkButton* button, gpointer self);
    static void on_block(GtkButton* button, gpointer self);
    static void on_not_now(GtkButton* button, gpointer self);

    WebKitWebView* view_;  // the window's, which outlives its features
    SitePermissionStore& store_;
    std::string product_name_;
    GtkWidget* bar_;               // belongs to the window's bars
    GtkLabel* message_;            // likewise
    std::deque<Pending> waiting_;  // the front one is on show
    Connections connections_;
};

}  // namespace keluna::shell::gtk
