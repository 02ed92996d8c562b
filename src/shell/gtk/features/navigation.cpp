/*
 * Connects the web view's navigation signals to the window's facts, the download decisions and the
 * program's two hooks. Loads that the shell starts are announced to the facts before the engine
 * gets them, so that the navigation action that follows can be matched with who asked for it.
 * Decisions pass through decide(), which sends navigations and new windows to the navigation hook
 * and responses to the downloads. The signals for address, load and failure only keep the facts up
 * to date.
 */
#include "shell/gtk/features/navigation.hpp"

#include <optional>

#include "shell/gtk/glib/guard.hpp"
#include "url/url.hpp"

namespace keluna::shell::gtk {
namespace {

using Facts = features::NavigationFacts;

std::string text_or_empty(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

// A header that the engine wrote on a request; pages cannot set the ones read here.
std::optional<std::string> header(WebKitURIRequest* request, const char* name) {
    // A request that is not HTTP has no header list at all, hence the check for null.
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    const char* value = headers != nullptr ? soup_message_headers_get_one(headers, name) : nullptr;
    // A header that is absent gives no value, which stays distinct from one that is present but
    // empty.
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

Facts::Action action_of(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    return Facts::Action{text_or_empty(webkit_uri_request_get_uri(request)),
                         webkit_navigation_action_is_user_gesture(action) != FALSE,
                         webkit_navigation_action_is_redirect(action) != FALSE,
                         header(request, "Referer"),
                         header(request, "Sec-Fetch-Dest"),
                         header(request, "Sec-Fetch-Site")};
}

// Failure is missing here because the engine reports it by a signal of its own, which
// on_load_failed passes on. A value outside the four cases gives nothing, and on_load_changed then
// leaves the facts alone.
std::optional<Facts::MainEvent> main_event_of(WebKitLoadEvent event) {
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            return Facts::MainEvent::started;
        case WEBKIT_LOAD_REDIRECTED:
            return Facts::MainEvent::redirected;
        case WEBKIT_LOAD_COMMITTED:
            return Facts::MainEvent::committed;
        case WEBKIT_LOAD_FINISHED:
            return Facts::MainEvent::finished;
    }
    return std::nullopt;
}

}  // namespace

Navigation::Navigation(WindowParts& parts, features::NavigationFacts& facts,
                       DownloadDecisions& downloads, NavigationHook navigation_hook,
                       NewWindowHook new_window_hook)
    : parts_(parts),
      facts_(facts),
      downloads_(downloads),
      navigation_hook_(std::move(navigation_hook)),
      new_window_hook_(std::move(new_window_hook)) {
    // The facts hear of the main frame's loads before any feature that follows them.
    connections_.connect(parts.view, "notify::uri", G_CALLBACK(&Navigation::on_uri_changed), this);
    // GObject runs a signal's handlers in the order they were connected, so this object has to be
    // built before the features that read the facts in handlers of their own.
    connections_.connect(parts.view, "load-changed", G_CALLBACK(&Navigation::on_load_changed),
                         this);
    connections_.connect(parts.view, "load-failed", G_CALLBACK(&Navigation::on_load_failed), this);
    connections_.connect(parts.view, "decide-policy", G_CALLBACK(&Navigation::on_decide_policy),
                         this);
    connections_.connect(parts.view, "create", G_CALLBACK(&Navigation::on_create), this);
}

// The expectation is noted before the engine is asked to load, so that whatever the engine reports
// about this load finds it in place. The other loads here keep the same order.
void Navigation::load(const std::string& uri) {
    facts_.expect_program_load(uri, Facts::Clock::now());
    webkit_web_view_load_uri(parts_.view, uri.c_str());
}

void Navigation::load(WebKitURIRequest* request) {
    facts_.expect_program_load(text_or_empty(webkit_uri_request_get_uri(request)),
                               Facts::Clock::now());
    webkit_web_view_load_request(parts_.view, request);
}

// Unlike load(), this counts as the user's load and carries the origin of the page they are on.
// That origin is read before the load starts, because the view's address changes with it.
void Navigation::load_for_user(const std::string& uri) {
    facts_.expect_user_load(uri,
                            url::origin_of(text_or_empty(webkit_web_view_get_uri(parts_.view))),
                            Facts::Clock::now());
    webkit_web_view_load_uri(parts_.view, uri.c_str());
}

void Navigation::reload() {
    // A view that has loaded nothing yet has no address, so there is no load to expect.
    if (const char* uri = webkit_web_view_get_uri(parts_.view)) {
        facts_.expect_program_load(uri, Facts::Clock::now());
    }
    webkit_web_view_reload(parts_.view);
}

void Navigation::open_in_browser(url::Url page) {
    // Without a hook the request is dropped: nothing opens, here or elsewhere.
    if (new_window_hook_) {
        (void)new_window_hook_(std::move(page));
    }
}

// The order of the window's decisions, in one place:
//   1. a navigation action: the download policy notes what the user asked for (it never
//      decides the navigation), then the program's routing decides; a new-window action:
//      the routing alone;
//   2. a response: the main frame's tells the facts who started its load, if they did not know
//      yet; then the download feature turns a file into a download or refuses it; anything else
//      the engine shows.
gboolean Navigation::decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
            downloads_.note_navigation(webkit_navigation_policy_decision_get_navigation_action(
                WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
            return decide_navigation(decision);
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            // What would open elsewhere downloads nothing into this window.
            return decide_navigation(decision);
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            // Responses for frames and for other resources say nothing about who started the main
            // load, so only the main frame's own document is noted.
            if (webkit_response_policy_decision_is_main_frame_main_resource(response)) {
                WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
                facts_.note_main_response({text_or_empty(webkit_uri_request_get_uri(request)),
                                           header(request, "Sec-Fetch-Site")},
                                          Facts::Clock::now());
            }
            // TRUE means that the downloads have settled the response; FALSE leaves it to the
            // engine's default handling.
            return downloads_.decide_response(decision) ? TRUE : FALSE;
        }
    }
    return FALSE;
}

gboolean Navigation::decide_navigation(WebKitPolicyDecision* decision) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    // Every decision, whatever follows: the facts keep track of which loads start.
    Facts::Facts facts = facts_.facts_of(action_of(action), Facts::Clock::now());
    // Without a hook the engine's default applies. The facts above have been told of the action
    // all the same, so they do not miss a load.
    if (!navigation_hook_) {
        return FALSE;
    }
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A target that does not parse proceeds without the hook.
    auto target = url::parse(uri != nullptr ? uri : "");
    if (!target) {
        return FALSE;
    }
    const NavigationRequest request{*target,
                                    webkit_navigation_action_is_user_gesture(action) != FALSE,
                                    webkit_navigation_action_is_redirect(action) != FALSE,
                                    facts.frame,
                                    facts.started_by,
                                    std::move(facts.starter_origin)};
    // The hook's answer is final: true lets the navigation proceed, false drops it. TRUE is
    // returned in both cases, since the decision has been made and no later handler may make it
    // again.
    if (navigation_hook_(request)) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

gboolean Navigation::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer self) {
    return guarded("deciding on a navigation", FALSE,
                   [&] { return static_cast<Navigation*>(self)->decide(decision, type); });
}

// Passes the address a page wants in a new window to the program's new-window hook. An address
// that is missing or does not parse is dropped, and the page gets no window in either case.
GtkWidget* Navigation::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    guarded("handling a new-window request", [&] {
        auto* navigation = static_cast<Navigation*>(self);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (auto target = url::parse(uri != nullptr ? uri : "")) {
            navigation->open_in_browser(std::move(*target));
        }
    });
    // No view: the window is denied and window.open gives null.
    return nullptr;
}

void Navigation::on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer self) {
    guarded("following the page's address", [&] {
        // Changes of address without a load, such as history state or a fragment, reach the facts
        // only this way.
        static_cast<Navigation*>(self)->facts_.address_changed(
            text_or_empty(webkit_web_view_get_uri(view)));
    });
}

void Navigation::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    guarded("following the page's load", [&] {
        if (const auto main_event = main_event_of(event)) {
            static_cast<Navigation*>(self)->facts_.main_load_changed(
                *main_event, text_or_empty(webkit_web_view_get_uri(view)));
        }
    });
}

gboolean Navigation::on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar*, GError*,
                                    gpointer self) {
    guarded("following the page's load", [&] {
        static_cast<Navigation*>(self)->facts_.main_load_changed(
            Facts::MainEvent::failed, text_or_empty(webkit_web_view_get_uri(view)));
    });
    // The failure is only noted: FALSE lets other handlers and the engine's own error page follow.
    return FALSE;
}

}  // namespace keluna::shell::gtk
