// Which frame a navigation is for, and who started the load it belongs to, from what the engine
// says for certain rather than from what a page can shape.
//
// WebKitGTK 6.0 gives a navigation decision no frame. What it does give, and pages cannot forge:
// - the web view's "uri" (the main frame's active address) changes to a redirect's target
//   before the main frame's redirect is decided, and never for a frame's;
// - an http(s) redirect's request keeps the engine's own Sec-Fetch-Dest header ("document" for
//   the top-level page, "iframe", "frame", "object" or "embed" for the rest), which no page may
//   set;
// - load-changed reports the main frame's loads alone;
// - a redirect's decision keeps the gesture of the navigation it redirects, and its request
//   keeps that navigation's Referer; the engine's Sec-Fetch-Site on a main-frame request says
//   whether the page that started the load and every address it went through share one origin.
// Who started a load is read off the decision that started it: the user's gesture, the shell's
// own loads and those it makes for the user (told here beforehand), or the page whose address
// the engine sends as the Referer; a page that sends none is not known.
//
// The view shows the address of a load the shell asked for at once, so that load is known when
// it starts. A load that a page or a click started keeps the page's address in the view until
// its first redirect or its answer, and is known from those.
#pragma once

#include <webkit/webkit.h>

#include <chrono>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/glib/signal.hpp"
#include "shell/window.hpp"

namespace keluna::shell::gtk {

class NavigationFacts {
public:
    using Clock = std::chrono::steady_clock;

    // Who started a load, and the origins it has passed through so far.
    struct Load {
        LoadStarter started_by = LoadStarter::unknown;
        std::string starter_origin;        // the page's that started it, when the engine says
        std::vector<std::string> origins;  // its first address's, then each redirect's
    };

    // What a decision on a navigation needs beyond its target.
    struct Facts {
        NavigationFrame frame = NavigationFrame::unknown;
        LoadStarter started_by = LoadStarter::unknown;
        std::string starter_origin;
    };

    // Follows `view`'s main-frame loads and active address until destroyed; the view must
    // outlive this object.
    explicit NavigationFacts(WebKitWebView* view);
    ~NavigationFacts();
    NavigationFacts(const NavigationFacts&) = delete;
    NavigationFacts& operator=(const NavigationFacts&) = delete;

    // The shell is about to load `uri` itself (the start page, the sign-in return, Reload, Try
    // again, Back to the portal): that load and its redirects count as the program's.
    void expect_program_load(std::string_view uri);

    // The shell is about to load `uri` for the user, who chose it in the shell's own controls
    // (the page's context menu) on a page of `page_origin`: it counts as the user's click there.
    void expect_user_load(std::string_view uri, std::string_view page_origin);

    // The facts of one navigation action that decide-policy is asked about (a navigation or a
    // new-window action). Call it once per decision: a redirect's claim on the main frame's
    // announced address is used up.
    Facts facts_of(WebKitNavigationAction* action);

    // The request of the main frame's answer, before the engine shows or saves it: a load not
    // yet known is known from it.
    void note_main_response(WebKitURIRequest* request);

    // The main frame's load under way (provisional), or the last one that committed.
    [[nodiscard]] const Load& main_load() const { return main_load_; }

private:
    struct Started {
        std::string uri;
        LoadStarter started_by;
        std::string starter_origin;
        Clock::time_point when;
    };

    void on_uri_changed();
    void on_load_changed(WebKitLoadEvent event);
    void forget_old(Clock::time_point now);
    Facts facts_of_start(WebKitNavigationAction* action, const char* uri, Clock::time_point now);
    NavigationFrame frame_of_redirect(WebKitNavigationAction* action, std::string_view uri);
    // The decisions that started `address`, merged into the main load; false when none did.
    bool take_starts_of(std::string_view address);
    // The main load's start, from its first redirect's decision (a main frame's).
    void know_start_from_redirect(WebKitNavigationAction* action, std::string_view target);

    static void uri_changed(WebKitWebView*, GParamSpec*, gpointer self);
    static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self);

    WebKitWebView* view_;
    // The address the view last announced, and whether a redirect decision may still claim it
    // as the main frame's.
    std::string announced_;
    bool announced_unclaimed_ = false;
    bool main_provisional_ = false;
    bool main_start_unknown_ = false;  // started, but not yet known by whom
    std::string main_address_;         // where the main frame's load under way has got to
    Load main_load_;
    std::deque<Started> recent_starts_;  // navigations that may start a main-frame load
    std::deque<Started> expected_;       // the shell's own loads, not yet decided
    Connections connections_;
};

}  // namespace keluna::shell::gtk
