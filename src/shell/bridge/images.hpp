// The images family: images a page makes from RGBA pixels, from encoded image data or from an
// image file, and reads back. An image is a resource the page holds; menu items and tray icons
// show it as their icon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "shell/result.hpp"

namespace keluna::shell::bridge {

class Arguments;      // arguments.hpp
struct Call;          // server.hpp
class PageResources;  // resources.hpp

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

// The image of the page's that argument `key` names; null when the argument is absent or null.
[[nodiscard]] Result<std::shared_ptr<const Image>> held_image(const PageResources& resources,
                                                              const Arguments& args,
                                                              std::string_view key);

// The requests.
Result<nlohmann::json> from_rgba(Call& call);
Result<nlohmann::json> from_bytes(Call& call);
Result<nlohmann::json> from_path(Call& call);
Result<nlohmann::json> rgba(Call& call);
Result<nlohmann::json> size(Call& call);

}  // namespace images
}  // namespace keluna::shell::bridge
