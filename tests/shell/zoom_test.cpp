// The zoom steps and the state file that remembers the level.
#include <gtest/gtest.h>

#include "shell/features/zoom.hpp"

namespace keluna::shell {
namespace {

TEST(Zoom, StepsUpAndDownAndStopsAtTheEnds) {
    EXPECT_DOUBLE_EQ(features::zoom_in(1.0), 1.1);
    EXPECT_DOUBLE_EQ(features::zoom_out(1.0), 0.9);
    EXPECT_DOUBLE_EQ(features::zoom_out(features::zoom_in(1.0)), 1.0);
    EXPECT_DOUBLE_EQ(features::zoom_in(3.0), 3.0);
    EXPECT_DOUBLE_EQ(features::zoom_out(0.5), 0.5);
    // A level between steps (from an older file, or rounded by the engine) moves to the
    // neighbouring step, not past it.
    EXPECT_DOUBLE_EQ(features::zoom_in(1.2), 1.25);
    EXPECT_DOUBLE_EQ(features::zoom_out(1.2), 1.1);
    EXPECT_DOUBLE_EQ(features::zoom_in(1.0999), 1.25);
}

TEST(ZoomState, ReadsWhatItWrote) {
    for (double level = 0.5; level < 3.0; level = features::zoom_in(level)) {
        EXPECT_DOUBLE_EQ(features::read_zoom_state(features::write_zoom_state(level)), level);
    }
    EXPECT_DOUBLE_EQ(features::read_zoom_state("1.25"), 1.25);
    EXPECT_DOUBLE_EQ(features::read_zoom_state("1.25\r\n"), 1.25);
}

TEST(ZoomState, DamagedOrMissingMeansActualSize) {
    for (const char* content : {"", "\n", "abc", "1.25x", "x1.25", "1.25 2", "nan", "inf", "-1",
                                "0", "0.1", "3.5", "1e308", "1,25", "\x01\xff", "  1.25"}) {
        EXPECT_DOUBLE_EQ(features::read_zoom_state(content), features::kActualSize) << content;
    }
    EXPECT_DOUBLE_EQ(features::read_zoom_state(std::string_view("1.5\0", 4)),
                     features::kActualSize);
}

}  // namespace
}  // namespace keluna::shell
