#include "shell/features/find_count.hpp"

namespace keluna::shell::features {

void FindCount::searched() {
    shown_ = 1;
}

void FindCount::counted(std::size_t matches) {
    counted_ = true;
    matches_ = matches;
    if (matches_ == 0 || matches_ > kMostFindMatches) {
        shown_ = 1;
    } else if (shown_ > matches_) {
        shown_ = matches_;  // the page lost matches since
    }
}

void FindCount::stepped(bool forward) {
    if (!counted_ || matches_ == 0 || matches_ > kMostFindMatches) {
        return;
    }
    if (forward) {
        shown_ = shown_ % matches_ + 1;
    } else {
        shown_ = shown_ == 1 ? matches_ : shown_ - 1;
    }
}

void FindCount::cleared() {
    counted_ = false;
    matches_ = 0;
    shown_ = 1;
}

std::string FindCount::text() const {
    if (!counted_) {
        return {};
    }
    if (matches_ == 0) {
        return "No matches";
    }
    if (matches_ > kMostFindMatches) {
        return "More than " + std::to_string(kMostFindMatches) + " matches";
    }
    if (matches_ == 1) {
        return "1 match";
    }
    return std::to_string(shown_) + " of " + std::to_string(matches_) + " matches";
}

}  // namespace keluna::shell::features
