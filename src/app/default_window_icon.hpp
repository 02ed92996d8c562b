#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace keluna {

// Size in pixels of the square default window icon.
inline constexpr std::size_t default_window_icon_size = 32;

// The application icon at 32x32, compiled into the program from
// bundle/icons/32x32.png: 8-bit RGBA, straight (non-premultiplied) alpha,
// row-major with the top row first, 4 bytes per pixel. The storage is static.
std::span<const std::uint8_t, 4096> default_window_icon_rgba() noexcept;

static_assert(default_window_icon_size * default_window_icon_size * 4 == 4096);

}  // namespace keluna
