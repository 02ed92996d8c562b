// Characters of outside text (UTF-8) as messages and file names take them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "url/unicode.hpp"

namespace keluna::shell::text {

// What stands for text left out, and for a character that could not be kept.
inline constexpr std::string_view kEllipsis = "\xE2\x80\xA6";     // …
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at the start of `text`; 0 for an ill-formed one.
[[nodiscard]] inline std::size_t character_length(std::string_view text) {
    return url::utf8_character_length(text);
}

// Whether one well-formed character is a control: C0, DEL, or C1 (U+0080 to U+009F, the
// next-line character among them). Such characters would break a line or hide in a name.
[[nodiscard]] inline bool is_control_character(std::string_view character) {
    const auto lead = static_cast<std::uint8_t>(character[0]);
    if (lead < 0x20 || lead == 0x7F) {
        return true;
    }
    return lead == 0xC2 && static_cast<std::uint8_t>(character[1]) < 0xA0;
}

}  // namespace keluna::shell::text
