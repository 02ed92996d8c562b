// An image as a page's images are held: its pixels and the bounds on them. A page makes images
// through the images family (images.hpp); menu items and tray icons show them as icons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shell/result.hpp"

namespace keluna::shell::bridge {

// Pixels, 8 bits a channel in the order red, green, blue, alpha, not premultiplied; rows top
// to bottom, each width × 4 bytes with nothing between them.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;

    bool operator==(const Image&) const = default;
};

namespace images {

// The bounds on a page's images. An image is alive while the page holds it or a menu item or
// a tray icon of the page shows it as its icon.
inline constexpr std::uint32_t kMaxSide = 4096;                         // pixels, each way
inline constexpr std::size_t kMaxPixels = 1024 * 1024;                  // width × height
inline constexpr std::size_t kMaxEncodedBytes = 4 * 1024 * 1024;        // data or file
inline constexpr std::size_t kMaxImagesPerPage = 64;                    // alive at a time
inline constexpr std::size_t kMaxImageBytesPerPage = 32 * 1024 * 1024;  // RGBA, alive

// A refusal for an image of that size, or none.
[[nodiscard]] Status check_size(std::uint64_t width, std::uint64_t height);

}  // namespace images
}  // namespace keluna::shell::bridge
