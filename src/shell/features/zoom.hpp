// The page zoom: the steps of Zoom In and Zoom Out, and the small state file that remembers the
// level between starts. No engine types.
#pragma once

#include <string>
#include <string_view>

namespace keluna::shell::features {

inline constexpr double kActualSize = 1.0;

// The next larger or smaller step from `level`; the largest and smallest steps stay put.
double zoom_in(double level);
double zoom_out(double level);

// The level that a state file's content holds. A missing, empty or damaged file, or a level
// outside the steps' range, gives the actual size: a bad file must never make the page
// unreadable.
double read_zoom_state(std::string_view content);
std::string write_zoom_state(double level);

}  // namespace keluna::shell::features
