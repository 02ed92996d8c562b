#include "shell/features/closing.hpp"

namespace keluna::shell::features {

Closing::Step Closing::requested() {
    switch (state_) {
        case State::open:
        case State::person_deciding:
            state_ = State::asking;
            return Step::ask_page;
        case State::asking:
        case State::closed:
            return Step::nothing;
    }
    return Step::nothing;
}

void Closing::person_asked() {
    if (state_ == State::asking) {
        state_ = State::person_deciding;
    }
}

Closing::Step Closing::page_agreed() {
    // Only an answer to a request: a page does not close the window by itself.
    if (state_ == State::open || state_ == State::closed) {
        return Step::nothing;
    }
    state_ = State::closed;
    return Step::close;
}

Closing::Step Closing::answer_time_over() {
    if (state_ != State::asking) {
        return Step::nothing;
    }
    state_ = State::closed;
    return Step::close;
}

}  // namespace keluna::shell::features
