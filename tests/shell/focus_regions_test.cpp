// Which region of the window F6 and Shift+F6 move to.
#include <gtest/gtest.h>

#include <optional>

#include "shell/features/focus_regions.hpp"

namespace keluna::shell {
namespace {

TEST(FocusRegions, GoRoundThePageAndTheBars) {
    const struct {
        std::size_t count;
        std::optional<std::size_t> current;
        bool forward;
        std::size_t next;
    } cases[] = {
        {3, 0, true, 1},
        {3, 1, true, 2},
        {3, 2, true, 0},
        {3, 0, false, 2},
        {3, 2, false, 1},
        {3, 1, false, 0},
        // Only the page: F6 stays there.
        {1, 0, true, 0},
        {1, 0, false, 0},
        // Focus in none of them (the menu bar): from the page.
        {3, std::nullopt, true, 1},
        {3, std::nullopt, false, 2},
        // A region that went meanwhile counts as the page.
        {2, 5, true, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(features::next_region(c.count, c.current, c.forward), c.next)
            << c.count << " " << c.current.value_or(99) << " " << c.forward;
    }
}

}  // namespace
}  // namespace keluna::shell
