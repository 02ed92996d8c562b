/*
 * Judges an image's size from two numbers alone, refusing at the first bound it breaks.
 */
#include "shell/bridge/image.hpp"

#include <string>

namespace keluna::shell::bridge::images {

Status check_size(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) {
        return Error{"an image has at least one pixel each way"};
    }
    if (width > kMaxSide || height > kMaxSide) {
        return Error{"an image has at most " + std::to_string(kMaxSide) + " pixels each way"};
    }
    // Both sides are at most 4096 here, so the product cannot overflow; 4096 × 256 just passes.
    if (width * height > kMaxPixels) {
        return Error{"an image has at most " + std::to_string(kMaxPixels) + " pixels"};
    }
    return {};
}

}  // namespace keluna::shell::bridge::images
