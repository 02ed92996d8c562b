// Closing a window asks its page first; a page that answers nothing does not keep it open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/features/closing.hpp"

namespace keluna::shell {
namespace {

using Step = features::Closing::Step;

// What happens, one letter an event: r a close request, q the page asks the person, a the page
// agrees, t the time for an answer is over. Each gives the step taken and whether the time runs.
std::string play(const std::string& events) {
    features::Closing closing;
    std::string out;
    for (const char event : events) {
        Step step = Step::nothing;
        switch (event) {
            case 'r':
                step = closing.requested();
                break;
            case 'q':
                closing.person_asked();
                break;
            case 'a':
                step = closing.page_agreed();
                break;
            case 't':
                step = closing.answer_time_over();
                break;
        }
        out += step == Step::ask_page ? "ask" : step == Step::close ? "close" : "-";
        out += closing.waiting() ? "+ " : " ";
    }
    return out.substr(0, out.size() - 1);
}

TEST(Closing, AsksThePageAndTheAnswerDecides) {
    const struct {
        const char* events;
        const char* steps;
    } cases[] = {
        // A page without beforeunload agrees at once.
        {"ra", "ask+ close"},
        // A second request while the page is asked waits with the first.
        {"rra", "ask+ -+ close"},
        // The page asks the person: no time runs out on them; "leave" closes.
        {"rqta", "ask+ - - close"},
        // They stayed (the engine says nothing of it): the next request asks the page again.
        {"rqrqa", "ask+ - ask+ - close"},
        // A page that never answers: the window closes when the time is over.
        {"rt", "ask+ close"},
        {"rrt", "ask+ -+ close"},
        // Closed is closed: nothing later starts again.
        {"rarat", "ask+ close - - -"},
        {"rtra", "ask+ close - -"},
        // Events without a request change nothing: a page does not close the window itself.
        {"atqr", "- - - ask+"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(play(c.events), c.steps) << c.events;
    }
}

}  // namespace
}  // namespace keluna::shell
