// Bytes as text in the standard base64 alphabet (RFC 4648, section 4), as pages write them
// with btoa() and canvas data URLs carry them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace keluna::shell::text {

// With "=" padding.
[[nodiscard]] std::string encode_base64(std::span<const std::uint8_t> bytes);

// The bytes of `text`, which is base64 with or without its padding; nullopt for any other
// character, a misplaced "=", or a length no encoding has.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

// How many bytes `text` decodes to at most, read from its length alone: lets a caller refuse
// an oversized text before decoding it.
[[nodiscard]] constexpr std::size_t base64_decoded_size_bound(std::size_t text_length) noexcept {
    return text_length / 4 * 3 + 3;
}

}  // namespace keluna::shell::text
