// What the image decoder does with the data it is handed: GdkPixbuf decodes it into pixels, and
// the outcome is written as the decoder's reply (shell/bridge/image_decoding.hpp). Only the
// decoders of the web's image formats are reached: the data's first bytes choose one, and the
// decoder's process knows no other (its loaders cache lists PNG, JPEG, GIF, BMP, ICO and SVG),
// so an image inside an SVG reaches no other either.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace keluna::shell::gtk {

// GdkPixbuf's name of the decoder for the data (by its first bytes), or null for data of none
// of the web's image formats.
[[nodiscard]] const char* image_format_of(std::span<const std::uint8_t> data);

// The names of the decoders that the data's decoder may use in turn: an SVG's images are of any
// of the web's formats. The decoder loads them before it confines itself.
[[nodiscard]] std::span<const char* const> decoders_for(const char* format);

// Decodes the data: PNG, JPEG, GIF (its first frame), BMP, ICO or SVG (at the size it declares),
// turned upright as its EXIF orientation says. An image larger than the pages' bounds is refused
// as soon as its size is known, before its pixels are decoded.
[[nodiscard]] std::vector<std::uint8_t> decode_to_reply(std::span<const std::uint8_t> data);

}  // namespace keluna::shell::gtk
