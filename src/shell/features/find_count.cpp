/*
 * Keeps the Find bar's position and total, and words them. The position counts from 1 and is
 * worked out here from the steps taken: searched puts it back to 1, counted brings the total and
 * pulls the position within it, and stepped moves it. Until counted is called, steps are ignored
 * and the text is empty.
 */
#include "shell/features/find_count.hpp"

#include "shell/text/i18n.hpp"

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
        // Wraps past the end: of 7 matches, 3 leads to 4, and 7 gives 7 % 7 + 1 = 1.
        shown_ = shown_ % matches_ + 1;
    } else {
        // Backwards from 1 goes to the last match, which also keeps the unsigned value from
        // reaching 0.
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
        return _("No matches");
    }
    if (matches_ > kMostFindMatches) {
        return text::fill(
            ngettext("More than {count} match", "More than {count} matches", kMostFindMatches),
            {{"count", std::to_string(kMostFindMatches)}});
    }
    if (matches_ == 1) {
        return _("1 match");
    }
    // TRANSLATORS: the Find bar's count: {shown} is the match the page shows, {count} how many
    // the page holds ("3 of 7 matches").
    return text::fill(ngettext("{shown} of {count} match", "{shown} of {count} matches", matches_),
                      {{"shown", std::to_string(shown_)}, {"count", std::to_string(matches_)}});
}

}  // namespace keluna::shell::features
