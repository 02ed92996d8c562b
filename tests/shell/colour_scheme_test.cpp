// The light or dark look: the desktop's appearance setting, else GTK's own preference.
#include <gtest/gtest.h>

#include <optional>

#include "shell/features/colour_scheme.hpp"

namespace keluna::shell {
namespace {

TEST(ColourScheme, TheDesktopsSettingFirstThenGtks) {
    const struct {
        std::optional<std::uint32_t> portal;
        bool gtk;
        bool dark;
    } cases[] = {
        {1, false, true},
        {1, true, true},  // the desktop prefers dark
        {2, true, false},
        {2, false, false},  // the desktop prefers light
        {0, true, true},
        {0, false, false},  // no preference: GTK's
        {std::nullopt, true, true},
        {std::nullopt, false, false},  // no portal: GTK's
        {3, true, true},
        {7, false, false},  // a value of its own: no preference
    };
    for (const auto& c : cases) {
        EXPECT_EQ(features::prefers_dark(c.portal, c.gtk), c.dark)
            << c.portal.value_or(99) << " " << c.gtk;
    }
}

}  // namespace
}  // namespace keluna::shell
