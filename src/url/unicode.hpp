// UTF-8 as the URL parser reads it (the Encoding Standard's decoder), for callers that check
// outside text before they take it.
#pragma once

#include <cstddef>
#include <string_view>

namespace keluna::url {

// Whether `text` is well-formed UTF-8.
[[nodiscard]] bool is_valid_utf8(std::string_view text) noexcept;

// The length in bytes of the well-formed character at the start of `text`; 0 when `text` is
// empty or starts with an ill-formed sequence.
[[nodiscard]] std::size_t utf8_character_length(std::string_view text) noexcept;

}  // namespace keluna::url
