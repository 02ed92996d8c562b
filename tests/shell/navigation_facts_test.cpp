// Which frame a navigation is for and who started the main frame's load, fed with the engine's
// events as values.
#include "shell/features/navigation_facts.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace keluna::shell::features {
namespace {

using Facts = NavigationFacts;
using Event = NavigationFacts::MainEvent;
using namespace std::chrono_literals;

const std::string kPortal = "http://127.0.0.1:8080";
const std::string kOther = "http://127.0.0.2:8080";

Facts::Action start(std::string uri, bool gesture = false,
                    std::optional<std::string> referrer = std::nullopt) {
    return Facts::Action{std::move(uri), gesture, false, std::move(referrer), {}, {}};
}

Facts::Action redirect(std::string uri, std::optional<std::string> dest = std::nullopt,
                       std::optional<std::string> referrer = std::nullopt,
                       std::optional<std::string> site = std::nullopt, bool gesture = false) {
    return Facts::Action{std::move(uri),      gesture,         true,
                         std::move(referrer), std::move(dest), std::move(site)};
}

struct Clocked {
    NavigationFacts facts;
    Facts::Clock::time_point now{};

    Facts::Facts decide(const Facts::Action& action) { return facts.facts_of(action, now); }
    // The view starts its main frame's load, still showing `address`.
    void load_starts(const std::string& address) {
        facts.address_changed(address);
        facts.main_load_changed(Event::started, address);
    }
};

TEST(NavigationFacts, FrameOfARedirect) {
    struct Case {
        const char* what;
        bool main_load_under_way;
        std::optional<std::string> dest;
        std::string announced;  // what the view announced before the decision
        NavigationFrame frame;
    };
    const std::string target = "tel:+4930123";
    const std::vector<Case> cases{
        {"the engine's Sec-Fetch-Dest document", true, "document", "", NavigationFrame::main},
        {"Sec-Fetch-Dest document, no main load", false, "document", "", NavigationFrame::main},
        {"the engine's Sec-Fetch-Dest iframe", true, "iframe", target, NavigationFrame::sub},
        {"no headers and no main load under way", false, std::nullopt, target,
         NavigationFrame::sub},
        {"no headers, the view announced the target", true, std::nullopt, target,
         NavigationFrame::main},
        {"no headers, the view announced another address", true, std::nullopt,
         kPortal + "/elsewhere", NavigationFrame::unknown},
        {"no headers, nothing announced", true, std::nullopt, "", NavigationFrame::unknown},
    };
    for (const Case& c : cases) {
        Clocked clocked;
        if (c.main_load_under_way) {
            clocked.load_starts(kPortal + "/page");
        }
        if (!c.announced.empty()) {
            clocked.facts.address_changed(c.announced);
        }
        EXPECT_EQ(clocked.decide(redirect(target, c.dest)).frame, c.frame) << c.what;
    }
}

TEST(NavigationFacts, AnAnnouncedAddressCountsForOneRedirectOnly) {
    Clocked clocked;
    clocked.load_starts(kPortal + "/page");
    clocked.facts.address_changed("tel:1");
    EXPECT_EQ(clocked.decide(redirect("tel:1")).frame, NavigationFrame::main);
    // A frame redirected to the same address at the same moment.
    EXPECT_EQ(clocked.decide(redirect("tel:1")).frame, NavigationFrame::unknown);
    // Once the load has failed, no main-frame load is under way.
    clocked.facts.main_load_changed(Event::failed, kPortal + "/page");
    EXPECT_EQ(clocked.decide(redirect("tel:1")).frame, NavigationFrame::sub);
}

TEST(NavigationFacts, WhoStartedANavigation) {
    struct Case {
        const char* what;
        std::optional<std::string> expected_load;  // the shell announced this load
        bool for_user;                             // ... for the user, on a portal page
        Facts::Action action;
        LoadStarter started_by;
        std::string starter_origin;
    };
    const std::string target = kPortal + "/next";
    const std::vector<Case> cases{
        {"a click", std::nullopt, false, start(target, true, kPortal + "/page"), LoadStarter::user,
         kPortal},
        {"a page's script", std::nullopt, false, start(target, false, kOther + "/x?q"),
         LoadStarter::page, kOther},
        {"no gesture and no Referer", std::nullopt, false, start(target), LoadStarter::unknown, ""},
        {"the shell's own load", target, false, start(target), LoadStarter::program, ""},
        {"the shell's load for the user", target, true, start(target), LoadStarter::user, kPortal},
        {"another address than the shell's", kPortal + "/other", false,
         start(target, false, kOther + "/"), LoadStarter::page, kOther},
        {"a click on the address the shell announced", target, false,
         start(target, true, kOther + "/"), LoadStarter::user, kOther},
    };
    for (const Case& c : cases) {
        Clocked clocked;
        if (c.expected_load && c.for_user) {
            clocked.facts.expect_user_load(*c.expected_load, kPortal, clocked.now);
        } else if (c.expected_load) {
            clocked.facts.expect_program_load(*c.expected_load, clocked.now);
        }
        const auto facts = clocked.decide(c.action);
        EXPECT_EQ(facts.started_by, c.started_by) << c.what;
        EXPECT_EQ(facts.starter_origin, c.starter_origin) << c.what;
    }
}

TEST(NavigationFacts, TheShellsOwnLoadIsKnownWhenItStarts) {
    Clocked clocked;
    const std::string start_page = kPortal + "/";
    clocked.facts.expect_program_load(start_page, clocked.now);
    clocked.decide(start(start_page));
    clocked.load_starts(start_page);
    const auto& load = clocked.facts.main_load();
    EXPECT_EQ(load.started_by, LoadStarter::program);
    EXPECT_EQ(load.origins, std::vector<std::string>{kPortal});
    EXPECT_EQ(load.first_address, start_page);
    // A redirect of it keeps who started it, and adds where it went.
    clocked.facts.address_changed(kOther + "/landing");
    const auto facts = clocked.decide(redirect(kOther + "/landing", "document"));
    EXPECT_EQ(facts.frame, NavigationFrame::main);
    EXPECT_EQ(facts.started_by, LoadStarter::program);
    clocked.facts.main_load_changed(Event::redirected, kOther + "/landing");
    EXPECT_EQ(load.origins, (std::vector<std::string>{kPortal, kOther}));
}

TEST(NavigationFacts, APagesLoadIsKnownFromItsFirstRedirect) {
    // The view keeps showing the page that started the load until the load is redirected.
    struct Case {
        const char* what;
        bool gesture;
        std::optional<std::string> referrer;
        std::optional<std::string> site;
        LoadStarter started_by;
        std::string starter_origin;
        std::string first_origin;
    };
    const std::vector<Case> cases{
        {"a click, Referer sent", true, kPortal + "/page", "cross-site", LoadStarter::user, kPortal,
         "null"},
        {"a page's script, same origin all the way", false, kPortal + "/page", "same-origin",
         LoadStarter::page, kPortal, kPortal},
        {"a page that withholds its Referer, same origin", false, std::nullopt, "same-origin",
         LoadStarter::unknown, kPortal, kPortal},
        {"a page that withholds its Referer, cross-site", false, std::nullopt, "cross-site",
         LoadStarter::unknown, "", "null"},
    };
    for (const Case& c : cases) {
        Clocked clocked;
        clocked.load_starts(kPortal + "/page");
        const auto facts = clocked.decide(
            redirect(kPortal + "/signed", "document", c.referrer, c.site, c.gesture));
        EXPECT_EQ(facts.frame, NavigationFrame::main) << c.what;
        EXPECT_EQ(facts.started_by, c.started_by) << c.what;
        const auto& load = clocked.facts.main_load();
        EXPECT_EQ(load.starter_origin, c.starter_origin) << c.what;
        EXPECT_EQ(load.origins, std::vector<std::string>{c.first_origin}) << c.what;
        // Its first address never showed.
        EXPECT_EQ(load.first_address, "") << c.what;
    }
}

TEST(NavigationFacts, APagesLoadIsKnownFromItsAnswer) {
    Clocked clocked;
    const std::string target = kPortal + "/invoice.pdf";
    clocked.decide(start(target, true, kPortal + "/page"));
    clocked.load_starts(kPortal + "/page");
    EXPECT_EQ(clocked.facts.main_load().started_by, LoadStarter::unknown);
    clocked.facts.note_main_response({target, "same-origin"}, clocked.now);
    const auto& load = clocked.facts.main_load();
    EXPECT_EQ(load.started_by, LoadStarter::user);
    EXPECT_EQ(load.starter_origin, kPortal);
    EXPECT_EQ(load.origins, std::vector<std::string>{kPortal});
    EXPECT_EQ(load.first_address, target);
}

TEST(NavigationFacts, StartsOfOneAddressCountAsTheLeastTrusted) {
    struct Case {
        const char* what;
        std::vector<Facts::Action> starts;
        LoadStarter started_by;
        std::string starter_origin;
    };
    const std::string target = kPortal + "/next";
    const std::vector<Case> cases{
        {"a click and a page's script",
         {start(target, true), start(target, false, kOther)},
         LoadStarter::page,
         kOther},
        {"two pages of one origin",
         {start(target, false, kPortal), start(target, false, kPortal)},
         LoadStarter::page,
         kPortal},
        {"two pages of two origins",
         {start(target, false, kPortal), start(target, false, kOther)},
         LoadStarter::unknown,
         ""},
        {"a click and an unknown start",
         {start(target, true), start(target)},
         LoadStarter::unknown,
         ""},
    };
    for (const Case& c : cases) {
        Clocked clocked;
        for (const auto& action : c.starts) {
            clocked.decide(action);
        }
        clocked.load_starts(target);
        EXPECT_EQ(clocked.facts.main_load().started_by, c.started_by) << c.what;
        EXPECT_EQ(clocked.facts.main_load().starter_origin, c.starter_origin) << c.what;
    }
}

TEST(NavigationFacts, OldDecisionsAndAnnouncementsAreForgotten) {
    Clocked clocked;
    const std::string target = kPortal + "/next";
    clocked.facts.expect_program_load(target, clocked.now);
    clocked.decide(start(kPortal + "/clicked", true));
    clocked.now += 11s;
    // The shell's announcement has lapsed: the load is a page's like any other.
    EXPECT_EQ(clocked.decide(start(target, false, kOther)).started_by, LoadStarter::page);
    clocked.now += 11s;
    clocked.load_starts(kPortal + "/clicked");
    EXPECT_EQ(clocked.facts.main_load().started_by, LoadStarter::unknown);

    // Of many decisions at once (a page of many frames), the oldest beyond 64 go.
    Clocked many;
    many.decide(start(target, true));
    for (int i = 0; i < 65; ++i) {
        many.decide(start(kPortal + "/frame" + std::to_string(i)));
    }
    many.load_starts(target);
    EXPECT_EQ(many.facts.main_load().started_by, LoadStarter::unknown);
}

TEST(NavigationFacts, LoadsWhoseStartNoDecisionTold) {
    // Redirected before any decision said who started it: its first address is not known.
    Clocked redirected;
    redirected.load_starts(kPortal + "/page");
    redirected.facts.main_load_changed(Event::redirected, kOther + "/landing");
    EXPECT_EQ(redirected.facts.main_load().origins, (std::vector<std::string>{"null", kOther}));
    EXPECT_EQ(redirected.facts.main_load().started_by, LoadStarter::unknown);

    // Shown without a server's answer (about:blank): the address's origin, by no one known.
    Clocked blank;
    blank.load_starts("about:blank");
    blank.facts.main_load_changed(Event::committed, "about:blank");
    EXPECT_EQ(blank.facts.main_load().origins, std::vector<std::string>{"null"});
    EXPECT_EQ(blank.facts.main_load().started_by, LoadStarter::unknown);
}

}  // namespace
}  // namespace keluna::shell::features
