// The images family: images (image.hpp) a page makes from RGBA pixels, from encoded image data
// or from an image file, and reads back. An image is a resource the page holds; menu items and
// tray icons show it as their icon.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "shell/bridge/image.hpp"
#include "shell/result.hpp"

namespace keluna::shell::bridge {

class Arguments;      // arguments.hpp
struct Call;          // call.hpp
class PageResources;  // resources.hpp

namespace images {

// The image of the page's that argument `key` names; null when the argument is absent or null.
[[nodiscard]] Result<std::shared_ptr<const Image>> held_image(const PageResources& resources,
                                                              const Arguments& args,
                                                              std::string_view key);

// The requests. Those that decode answer once the image decoder has (image_decoding.hpp).
Result<nlohmann::json> from_rgba(Call& call);
void from_bytes(Call& call, std::function<void(Result<nlohmann::json>)> answer);
void from_path(Call& call, std::function<void(Result<nlohmann::json>)> answer);
Result<nlohmann::json> rgba(Call& call);
Result<nlohmann::json> size(Call& call);

}  // namespace images
}  // namespace keluna::shell::bridge
