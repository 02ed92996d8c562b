// The link-opening facility's page script: links/link_opener.js (compiled in at build time,
// cmake/page_scripts.cmake) applied to the protocols it sends to a new window. It runs in the
// page's world, top frame, document start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace keluna::shell::links {

[[nodiscard]] std::string link_opener_script(const std::vector<std::string>& protocols);

// links/link_opener.js as it is: a function of the protocols.
[[nodiscard]] std::string_view link_opener_function() noexcept;

}  // namespace keluna::shell::links
