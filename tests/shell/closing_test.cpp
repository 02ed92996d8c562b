// Closing a window asks its page first; a page that answers nothing does not keep it open.
#include <gtest/gtest.h>

#include <string>

#include "shell/features/closing.hpp"

namespace keluna::shell {
namespace {

using Step = features::Closing::Step;

// What happens, one letter an event: r a close request, q the page wants the person asked,
// s the page has settled the request, l the person leaves, k the person stays, t the time for
// an answer is over. Each gives the step taken, "?" where the window puts the page's question,
// and "+" while the time runs.
std::string play(const std::string& events) {
    features::Closing closing;
    std::string out;
    for (const char event : events) {
        Step step = Step::nothing;
        bool question = false;
        switch (event) {
            case 'r':
                step = closing.requested();
                break;
            case 'q':
                question = closing.page_asks_person();
                break;
            case 's':
                step = closing.page_settled();
                break;
            case 'l':
                step = closing.person_answered(true);
                break;
            case 'k':
                step = closing.person_answered(false);
                break;
            case 't':
                step = closing.answer_time_over();
                break;
        }
        out += question                 ? "?"
               : step == Step::ask_page ? "ask"
               : step == Step::close    ? "close"
                                        : "-";
        out += closing.waiting() ? "+ " : " ";
    }
    return out.substr(0, out.size() - 1);
}

TEST(Closing, AsksThePageAndThePersonDecides) {
    const struct {
        const char* events;
        const char* steps;
    } cases[] = {
        // A page without a question settles the request: the window closes.
        {"rs", "ask+ close"},
        // A second request while the page is asked waits with the first.
        {"rrs", "ask+ -+ close"},
        // The page wants the person asked: no time runs out on them; "leave" closes, and the
        // page's settling after the question changes nothing.
        {"rqtsl", "ask+ ? - - close"},
        {"rqls", "ask+ ? close -"},
        // They stay: the window stays, and a later request asks the page again.
        {"rqksrs", "ask+ ? - - ask+ close"},
        {"rqkrql", "ask+ ? - ask+ ? close"},
        // A request while the person decides changes nothing.
        {"rqrl", "ask+ ? - close"},
        // A page that never answers: the window closes when the time is over.
        {"rt", "ask+ close"},
        {"rrt", "ask+ -+ close"},
        // Closed is closed: nothing later starts again.
        {"rsrst", "ask+ close - - -"},
        {"rtrs", "ask+ close - -"},
        // Without a request: a page's question is the engine's (the page is leaving for
        // another), and nothing closes the window.
        {"qsltkr", "- - - - - ask+"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(play(c.events), c.steps) << c.events;
    }
}

}  // namespace
}  // namespace keluna::shell
