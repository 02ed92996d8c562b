// Closing a window asks its page first, as leaving the page for another one does: the page's
// beforeunload may put its question to the person ("Leave Page" or "Stay on Page"), and the
// person may stay. A page that answers nothing within kPageAnswerTime (a script stuck in a
// loop, a web process that hangs) does not keep the window open. No engine types.
#pragma once

#include <chrono>

namespace keluna::shell::features {

// Long enough for a page that is busy for a moment on a loaded machine (the engine's question
// comes after the page's beforeunload has run), short enough that a person who closed the
// window does not wonder for long whether it heard them.
inline constexpr std::chrono::milliseconds kPageAnswerTime{5000};

class Closing {
public:
    enum class Step {
        nothing,   // the page is being asked already
        ask_page,  // ask the page whether it may close
        close,     // close the window now
    };

    // The person asks to close the window (its ×, Close Window, Quit). While the page is being
    // asked, a second request changes nothing. Once the page has put its question to the
    // person, whose answer the engine keeps to itself unless it is "leave", a new request asks
    // the page again: after "stay" it asks the person again; while the question is still
    // open, the engine puts the new one after it.
    Step requested();

    // Whether the time for the page's answer runs: from a request until the page answers.
    [[nodiscard]] bool waiting() const { return state_ == State::asking; }

    // The page put its question to the person: it has answered, and the person takes their time.
    void person_asked();

    // The page agreed to close (it has no beforeunload, or the person chose to leave). Only
    // an answer to a request closes: a page does not close the window of its own accord.
    Step page_agreed();

    // The time for the page's answer has passed: without an answer the window closes.
    Step answer_time_over();

private:
    enum class State { open, asking, person_deciding, closed };
    State state_ = State::open;
};

}  // namespace keluna::shell::features
