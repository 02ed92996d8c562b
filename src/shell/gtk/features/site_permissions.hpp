// The portal may ask, the person decides: the web view's permission requests (notifications,
// the camera, the location, ...) are answered from the application's remembered decisions, or
// refused, or put to the person in a bar above the page ("KELUNA wants to show notifications",
// "Block", "Allow"). The bar's buttons take no click and no key for a moment after it appears
// and after the window comes back to the front: only the person, having seen the question,
// answers it. A bar that goes without an answer (the page moves on, the bar or the window is
// closed) is "not now": nothing is kept. The page's queries of its permissions are answered
// from the same decisions, and a camera or microphone taken back stops at once.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "shell/features/site_permissions.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/glib/signal.hpp"

namespace keluna::shell::gtk {

struct WindowParts;
class SitePermissionStore;
class PageOrigins;

class PermissionPrompts {
public:
    // A request is judged by where the page that can ask comes from, as `origins` knows it.
    PermissionPrompts(WindowParts& parts, SitePermissionStore& store, PageOrigins& origins);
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
        bool other_origin_frames;
    };

    void decide(Pending pending);
    void show_next();
    // The buttons take nothing for features::kPromptInputDelay from now.
    void hold_buttons();
    // A camera or a microphone taken back (a reset, another shell's "Block") stops at once.
    void withdraw(const std::vector<features::RememberedKind>& withdrawn);
    void answer(features::PromptOutcome outcome);
    // Every request still waiting, the one on show included, is "not now".
    void dismiss_all();

    static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                          gpointer self);
    static gboolean on_query_permission_state(WebKitWebView* view,
                                              WebKitPermissionStateQuery* query, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_window_active(GtkWindow* window, GParamSpec* pspec, gpointer self);
    static gboolean on_hold_over(gpointer self);
    static void on_allow(GtkButton* button, gpointer self);
    static void on_block(GtkButton* button, gpointer self);
    static void on_not_now(GtkButton* button, gpointer self);

    WebKitWebView* view_;  // the window's, which outlives its features
    SitePermissionStore& store_;
    PageOrigins& origins_;
    std::string product_name_;
    GtkWidget* bar_;               // belongs to the window's bars
    GtkLabel* message_;            // likewise
    GtkButton* block_;             // likewise
    GtkButton* allow_;             // likewise
    std::deque<Pending> waiting_;  // the front one is on show
    guint hold_source_ = 0;
    std::size_t listening_ = 0;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
