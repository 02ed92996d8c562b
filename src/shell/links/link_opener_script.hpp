// The link-opening facility's page script: links/link_opener.js, compiled in at build time
// (cmake/page_scripts.cmake). It runs in the page's world, top frame, document start.
#pragma once

#include <string_view>

namespace keluna::shell::links {

[[nodiscard]] std::string_view link_opener_script() noexcept;

}  // namespace keluna::shell::links
