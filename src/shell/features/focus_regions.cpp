/*
 * Steps an index one place round a ring, keeping no state.
 */
#include "shell/features/focus_regions.hpp"

namespace keluna::shell::features {

std::size_t next_region(std::size_t count, std::optional<std::size_t> current, bool forward) {
    if (count <= 1) {
        return 0;
    }
    const std::size_t from = current && *current < count ? *current : 0;
    // Adding count before subtracting keeps the unsigned value from wrapping: back from 0 of 3
    // gives 2.
    return forward ? (from + 1) % count : (from + count - 1) % count;
}

}  // namespace keluna::shell::features
