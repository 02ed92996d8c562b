// Text placed where markup is read (HTML, a panel's tooltip, a notification's body): escaped,
// so that it shows as the text it is and never becomes a link, an image or a tag.
#pragma once

#include <string>
#include <string_view>

namespace keluna::shell::text {

// Text made safe to place in HTML or XML content, or in a quoted attribute.
[[nodiscard]] std::string escape_html(std::string_view text);

}  // namespace keluna::shell::text
