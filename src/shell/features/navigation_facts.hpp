// Which frame a navigation is for, and who started the load it belongs to, from what the engine
// says for certain rather than from what a page can shape.
//
// The engine gives a navigation decision no frame. What it does give, and pages cannot forge:
// - the view's address (the main frame's active address) changes to a redirect's target before
//   the main frame's redirect is decided, and never for a frame's;
// - an http(s) redirect's request keeps the engine's own Sec-Fetch-Dest header ("document" for
//   the top-level page, "iframe", "frame", "object" or "embed" for the rest), which no page may
//   set;
// - the view reports the main frame's loads alone (started, redirected, committed, finished,
//   failed);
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
//
// This is the rule alone, fed with the engine's events as values and the time they happened:
// the backend translates its signals into these calls.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/window.hpp"

namespace keluna::shell::features {

class NavigationFacts {
public:
    using Clock = std::chrono::steady_clock;

    // Who started a load, and the origins it has passed through so far.
    struct Load {
        LoadStarter started_by = LoadStarter::unknown;
        std::string starter_origin;        // the page's that started it, when the engine says
        std::vector<std::string> origins;  // its first address's, then each redirect's
        // The address it started with, where the engine says it (the shell's own loads, a
        // load known from its answer); empty where only its origin is known.
        std::string first_address;
    };

    // What a decision on a navigation needs beyond its target.
    struct Facts {
        NavigationFrame frame = NavigationFrame::unknown;
        LoadStarter started_by = LoadStarter::unknown;
        std::string starter_origin;
    };

    // What the engine says of one navigation action it asks a decision on: its request's
    // address and the headers the engine itself wrote, whether the user's gesture started it,
    // and whether it is a server redirect of a load under way.
    struct Action {
        std::string uri;
        bool user_gesture = false;
        bool redirect = false;
        std::optional<std::string> referrer;    // Referer
        std::optional<std::string> fetch_dest;  // Sec-Fetch-Dest
        std::optional<std::string> fetch_site;  // Sec-Fetch-Site
    };

    // The main frame's answer, before the engine shows or saves it.
    struct Response {
        std::string uri;
        std::optional<std::string> fetch_site;  // Sec-Fetch-Site of its request
    };

    // What the view reports of its main frame's load; each comes with the view's address then.
    enum class MainEvent { started, redirected, committed, finished, failed };

    // The shell is about to load `uri` itself (the start page, the sign-in return, Reload, Try
    // again, Back to the portal): that load and its redirects count as the program's.
    void expect_program_load(std::string_view uri, Clock::time_point now);

    // The shell is about to load `uri` for the user, who chose it in the shell's own controls
    // (the page's context menu) on a page of `page_origin`: it counts as the user's click there.
    void expect_user_load(std::string_view uri, std::string_view page_origin,
                          Clock::time_point now);

    // The facts of one navigation action that a decision is asked about (a navigation or a
    // new-window action). Call it once per decision: a redirect's claim on the main frame's
    // announced address is used up.
    Facts facts_of(const Action& action, Clock::time_point now);

    // The main frame's answer: a load not yet known is known from it.
    void note_main_response(const Response& response, Clock::time_point now);

    // The view's address changed (to `address`, empty when it has none).
    void address_changed(std::string_view address);

    // The view reports `event` of its main frame's load, its address being `address` then.
    void main_load_changed(MainEvent event, std::string_view address);

    // The main frame's load under way (provisional), or the last one that committed.
    [[nodiscard]] const Load& main_load() const { return main_load_; }

private:
    struct Started {
        std::string uri;
        LoadStarter started_by;
        std::string starter_origin;
        Clock::time_point when;
    };

    void forget_old(Clock::time_point now);
    Facts facts_of_start(const Action& action, Clock::time_point now);
    NavigationFrame frame_of_redirect(const Action& action);
    // The decisions that started `address`, merged into the main load; false when none did.
    bool take_starts_of(std::string_view address);
    // The main load's start, from its first redirect's decision (a main frame's).
    void know_start_from_redirect(const Action& action);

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
};

}  // namespace keluna::shell::features
