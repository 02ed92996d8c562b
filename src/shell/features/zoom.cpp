/*
 * Moves a zoom level along a fixed, ascending table of steps and turns it to and from the text of
 * the state file. Both directions search the table from opposite ends, so a level between steps
 * goes to its nearest neighbour on that side: 1.2 goes in to 1.25 and out to 1.1.
 */
#include "shell/features/zoom.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace keluna::shell::features {
namespace {

// The steps browsers have taught people to expect.
constexpr std::array kSteps = {0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Levels closer than this to a step count as that step (the engine rounds what it is given).
constexpr double kSameStep = 0.005;

}  // namespace

double zoom_in(double level) {
    for (double step : kSteps) {
        // The tolerance keeps a rounded level from landing on its own step: 0.669 goes to 0.75,
        // not 0.67.
        if (step > level + kSameStep) {
            return step;
        }
    }
    return kSteps.back();
}

double zoom_out(double level) {
    for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it) {
        if (*it < level - kSameStep) {
            return *it;
        }
    }
    return kSteps.front();
}

double read_zoom_state(std::string_view content) {
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r' ||
                                content.back() == ' ' || content.back() == '\t')) {
        content.remove_suffix(1);
    }
    double level = 0;
    const char* end = content.data() + content.size();
    auto [next, error] = std::from_chars(content.data(), end, level);
    // from_chars stops at the first character it cannot use, so next must reach the end, or "1.5x"
    // would pass. NaN needs its own test because both range comparisons are false for it.
    if (content.empty() || error != std::errc() || next != end || !std::isfinite(level) ||
        level < kSteps.front() - kSameStep || level > kSteps.back() + kSameStep) {
        return kActualSize;
    }
    return level;
}

std::string write_zoom_state(double level) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, level);
    if (error != std::errc()) {
        return "1\n";
    }
    return std::string(buffer, end) + "\n";
}

}  // namespace keluna::shell::features
