// What the Find bar says of the matches.
#include <gtest/gtest.h>

#include <string>

#include "shell/features/find_count.hpp"

namespace keluna::shell {
namespace {

// One letter an event: s a new search, c<n> the engine's count, n Next, p Previous, x cleared.
// Gives what the bar says after each, joined by "|".
std::string play(const std::string& events) {
    features::FindCount count;
    std::string out;
    bool first = true;
    for (std::size_t i = 0; i < events.size(); ++i) {
        switch (events[i]) {
            case 's':
                count.searched();
                break;
            case 'c': {
                std::size_t end = i + 1;
                while (end < events.size() && events[end] >= '0' && events[end] <= '9') {
                    ++end;
                }
                count.counted(std::stoul(events.substr(i + 1, end - i - 1)));
                i = end - 1;
                break;
            }
            case 'n':
                count.stepped(true);
                break;
            case 'p':
                count.stepped(false);
                break;
            case 'x':
                count.cleared();
                break;
        }
        out += (first ? "" : "|") + count.text();
        first = false;
    }
    return out;
}

TEST(FindCount, SaysWhichMatchIsShownOfHowMany) {
    const struct {
        const char* events;
        const char* said;
    } cases[] = {
        {"sc7", "|1 of 7 matches"},
        {"sc7nn", "|1 of 7 matches|2 of 7 matches|3 of 7 matches"},
        // Round the ends, both ways.
        {"sc2nn", "|1 of 2 matches|2 of 2 matches|1 of 2 matches"},
        {"sc3p", "|1 of 3 matches|3 of 3 matches"},
        {"sc1np", "|1 match|1 match|1 match"},
        {"sc0n", "|No matches|No matches"},
        {"sc1001n", "|More than 1000 matches|More than 1000 matches"},
        {"sc1000", "|1 of 1000 matches"},
        // A new search starts at its first match again, counted anew; a step before the first
        // count says nothing.
        {"sc5nnsc4", "|1 of 5 matches|2 of 5 matches|3 of 5 matches|1 of 5 matches|1 of 4 matches"},
        {"snc3", "||1 of 3 matches"},
        // The page lost matches since the step: the last one is shown.
        {"sc5ppc3", "|1 of 5 matches|5 of 5 matches|4 of 5 matches|3 of 3 matches"},
        // Ended: nothing to say until the next count.
        {"sc5nxn", "|1 of 5 matches|2 of 5 matches||"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(play(c.events), c.said) << c.events;
    }
}

}  // namespace
}  // namespace keluna::shell
