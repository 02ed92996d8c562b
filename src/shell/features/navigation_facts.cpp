#include "shell/features/navigation_facts.hpp"

#include <algorithm>
#include <utility>

#include "url/url.hpp"

namespace keluna::shell::features {
namespace {

// How long a decision that may start a load, or a load the shell announced, waits for the load
// to start; the engine starts it within milliseconds.
constexpr auto kStartWindow = std::chrono::seconds(10);
// Navigations decided while the main frame's load has not yet started: a page with many frames
// decides many at once.
constexpr std::size_t kMostRemembered = 64;

// The engine's word that the page that started a main-frame load and every address the load
// has gone through share one origin.
bool one_origin_all_the_way(const std::optional<std::string>& fetch_site) {
    return fetch_site && *fetch_site == "same-origin";
}

// Of several starts of the same address, the one least to be trusted: the engine does not say
// which of them became the main frame's load.
void merge_starter(NavigationFacts::Load& load, LoadStarter started_by,
                   const std::string& starter_origin, bool first) {
    auto rank = [](LoadStarter starter) {
        switch (starter) {
            case LoadStarter::user:
            case LoadStarter::program:
                return 0;
            case LoadStarter::page:
                return 1;
            case LoadStarter::unknown:
                break;
        }
        return 2;
    };
    if (first || rank(started_by) > rank(load.started_by)) {
        load.started_by = started_by;
        load.starter_origin = starter_origin;
    } else if (started_by == LoadStarter::page && load.started_by == LoadStarter::page &&
               starter_origin != load.starter_origin) {
        load.started_by = LoadStarter::unknown;
        load.starter_origin.clear();
    }
}

}  // namespace

void NavigationFacts::expect_program_load(std::string_view uri, Clock::time_point now) {
    forget_old(now);
    expected_.push_back({std::string(uri), LoadStarter::program, {}, now});
}

void NavigationFacts::expect_user_load(std::string_view uri, std::string_view page_origin,
                                       Clock::time_point now) {
    forget_old(now);
    expected_.push_back({std::string(uri), LoadStarter::user, std::string(page_origin), now});
}

void NavigationFacts::forget_old(Clock::time_point now) {
    for (auto* list : {&recent_starts_, &expected_}) {
        while (!list->empty() &&
               (now - list->front().when > kStartWindow || list->size() > kMostRemembered)) {
            list->pop_front();
        }
    }
}

NavigationFacts::Facts NavigationFacts::facts_of(const Action& action, Clock::time_point now) {
    forget_old(now);
    if (action.redirect) {
        Facts facts;
        facts.frame = frame_of_redirect(action);
        if (facts.frame == NavigationFrame::main) {
            if (main_start_unknown_) {
                know_start_from_redirect(action);
            }
            facts.started_by = main_load_.started_by;
            facts.starter_origin = main_load_.starter_origin;
        }
        return facts;
    }
    return facts_of_start(action, now);
}

NavigationFacts::Facts NavigationFacts::facts_of_start(const Action& action,
                                                       Clock::time_point now) {
    Facts facts;
    const auto expected = std::ranges::find(expected_, action.uri, &Started::uri);
    if (expected != expected_.end() && !action.user_gesture) {
        // The shell's own load sends no Referer: who it is for was told beforehand.
        facts.started_by = expected->started_by;
        facts.starter_origin = expected->starter_origin;
        expected_.erase(expected);
    } else {
        if (action.user_gesture) {
            facts.started_by = LoadStarter::user;
        } else if (action.referrer) {
            // The engine writes the Referer from the document that started the navigation; a
            // page can only withhold it or shorten it to its origin, never name another origin.
            facts.started_by = LoadStarter::page;
        }
        if (action.referrer) {
            facts.starter_origin = url::origin_of(*action.referrer);
        }
    }
    recent_starts_.push_back({action.uri, facts.started_by, facts.starter_origin, now});
    return facts;
}

bool NavigationFacts::take_starts_of(std::string_view address) {
    bool first = true;
    for (auto it = recent_starts_.begin(); it != recent_starts_.end();) {
        if (it->uri == address) {
            merge_starter(main_load_, it->started_by, it->starter_origin, first);
            first = false;
            it = recent_starts_.erase(it);
        } else {
            ++it;
        }
    }
    if (!first) {
        if (main_load_.origins.empty()) {
            main_load_.first_address = address;
        }
        main_load_.origins.push_back(url::origin_of(address));
    }
    return !first;
}

void NavigationFacts::know_start_from_redirect(const Action& action) {
    main_start_unknown_ = false;
    if (action.user_gesture) {
        main_load_.started_by = LoadStarter::user;
    } else if (action.referrer) {
        main_load_.started_by = LoadStarter::page;
    }
    const bool one_origin = one_origin_all_the_way(action.fetch_site);
    if (action.referrer) {
        main_load_.starter_origin = url::origin_of(*action.referrer);
    } else if (one_origin) {
        main_load_.starter_origin = url::origin_of(action.uri);
    }
    // The first address never showed; it shares the target's origin only on the engine's word.
    main_load_.origins.push_back(one_origin ? url::origin_of(action.uri) : std::string("null"));
}

void NavigationFacts::note_main_response(const Response& response, Clock::time_point now) {
    if (main_start_unknown_) {
        // No redirect: the answer's address is the one the load started with.
        main_start_unknown_ = false;
        forget_old(now);
        if (!take_starts_of(response.uri)) {
            main_load_.first_address = response.uri;
            main_load_.origins.push_back(url::origin_of(response.uri));
        }
    }
    // A page that withholds its Referer still has an origin, which the engine vouches for when
    // it is the answer's.
    if (main_load_.starter_origin.empty() && one_origin_all_the_way(response.fetch_site)) {
        main_load_.starter_origin = url::origin_of(response.uri);
    }
}

NavigationFrame NavigationFacts::frame_of_redirect(const Action& action) {
    // An http(s) redirect keeps the first request's headers, the engine's Sec-Fetch-Dest among
    // them: which kind of frame asked.
    if (action.fetch_dest) {
        return *action.fetch_dest == "document" ? NavigationFrame::main : NavigationFrame::sub;
    }
    // No main-frame load under way: the redirect is a frame's.
    if (!main_provisional_) {
        return NavigationFrame::sub;
    }
    // The main frame's redirect (to tel:, say, whose request has no headers) announces its
    // target as the view's address before it is decided; a frame's never does. The claim is
    // used up, so that a frame redirected to the same address at the same moment does not
    // count twice.
    if (announced_unclaimed_ && announced_ == action.uri) {
        announced_unclaimed_ = false;
        return NavigationFrame::main;
    }
    return NavigationFrame::unknown;
}

void NavigationFacts::address_changed(std::string_view address) {
    announced_ = address;
    // Only a change while the main frame's load is under way, away from the address it has
    // reached so far, can be a redirect's announcement.
    announced_unclaimed_ = main_provisional_ && announced_ != main_address_;
}

void NavigationFacts::main_load_changed(MainEvent event, std::string_view address) {
    switch (event) {
        case MainEvent::started:
            main_provisional_ = true;
            announced_unclaimed_ = false;
            main_address_ = address;
            main_load_ = Load{};
            // The shell's own loads show their address at once; a page's or a click's is known
            // later (know_start_from_redirect, note_main_response).
            main_start_unknown_ = !take_starts_of(address);
            break;
        case MainEvent::redirected:
            announced_unclaimed_ = false;
            main_address_ = address;
            if (std::exchange(main_start_unknown_, false)) {
                // Redirected before any decision made the start known: its first address is
                // not known either.
                main_load_.origins.push_back("null");
            }
            main_load_.origins.push_back(url::origin_of(address));
            break;
        case MainEvent::committed:
        case MainEvent::finished:
            main_provisional_ = false;
            announced_unclaimed_ = false;
            if (std::exchange(main_start_unknown_, false) && main_load_.origins.empty()) {
                // Shown without an answer of a server (about:blank, say): by no one known.
                main_load_.origins.push_back(url::origin_of(address));
            }
            break;
        case MainEvent::failed:
            main_provisional_ = false;
            announced_unclaimed_ = false;
            main_start_unknown_ = false;
            break;
    }
}

}  // namespace keluna::shell::features
