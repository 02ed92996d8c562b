/*
 * A small state machine in which each call acts only in the state it belongs to and otherwise
 * changes nothing, so late or repeated signals are harmless.
 */
#include "shell/features/closing.hpp"

namespace keluna::shell::features {

Closing::Step Closing::requested() {
    if (state_ != State::open) {
        return Step::nothing;
    }
    state_ = State::asking;
    return Step::ask_page;
}

bool Closing::page_asks_person() {
    if (state_ != State::asking) {
        return false;
    }
    state_ = State::person_deciding;
    return true;
}

Closing::Step Closing::page_settled() {
    // Only an answer to a request: a page does not close the window by itself.
    if (state_ != State::asking) {
        return Step::nothing;
    }
    // Nothing leaves `closed`, so Step::close is returned at most once.
    state_ = State::closed;
    return Step::close;
}

Closing::Step Closing::person_answered(bool leave) {
    if (state_ != State::person_deciding) {
        return Step::nothing;
    }
    // Staying reopens the state, so the next request asks the page again.
    state_ = leave ? State::closed : State::open;
    return leave ? Step::close : Step::nothing;
}

Closing::Step Closing::answer_time_over() {
    return page_settled();
}

}  // namespace keluna::shell::features
