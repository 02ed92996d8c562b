// Closing a window asks its page first, as leaving the page for another one does: the page's
// beforeunload may want a question put to the person ("Leave Page" or "Stay on Page"), and the
// person may stay. A page that answers nothing within kPageAnswerTime (a script stuck in a
// loop, a web process that hangs) does not keep the window open. No engine types.
//
// The engine's own answer to "may the page close?" is not what decides: it answers "yes" for a
// page that has not answered within 50 ms, whatever the page would have said, and then drops the
// page's late answer and the person's. So the window waits until the page has settled the
// request (every message sent to it before has been handled, its beforeunload with them) and
// puts the page's question to the person itself.
#pragma once

#include <chrono>

namespace keluna::shell::features {

// Long enough for a page that is busy for a moment on a loaded machine, short enough that a
// person who closed the window does not wonder for long whether it heard them.
inline constexpr std::chrono::milliseconds kPageAnswerTime{5000};

class Closing {
public:
    enum class Step {
        nothing,   // the page or the person is being asked already
        ask_page,  // ask the page whether it may close
        close,     // close the window now
    };

    // The person asks to close the window (its ×, Close Window, Quit). While the page or the
    // person is being asked, a second request changes nothing.
    Step requested();

    // Whether the time for the page's answer runs: from a request until the page has settled
    // it or wants the person asked.
    [[nodiscard]] bool waiting() const { return state_ == State::asking; }

    // The page wants the person asked whether to leave it. True when it is this request's
    // question, which the window then puts; false for a question that no request of the
    // window's brought (the page is leaving for another page), which is the engine's to put.
    bool page_asks_person();

    // The page has handled the request without a question for the person, or the engine
    // needed no answer from it (it has no beforeunload): it may close.
    Step page_settled();

    // The person answered the page's question: leaving closes the window, staying keeps it.
    Step person_answered(bool leave);

    // The time for the page's answer has passed: without an answer the window closes.
    Step answer_time_over();

private:
    enum class State { open, asking, person_deciding, closed };
    State state_ = State::open;
};

}  // namespace keluna::shell::features
