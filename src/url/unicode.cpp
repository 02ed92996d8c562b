/*
 * Forwards the public UTF-8 checks to the functions that the percent-encoder also uses, answering
 * empty text itself.
 */
#include "url/unicode.hpp"

#include "url/utf8.hpp"

namespace keluna::url {

bool is_valid_utf8(std::string_view text) noexcept {
    return detail::is_valid_utf8(text);
}

std::size_t utf8_character_length(std::string_view text) noexcept {
    if (text.empty()) {
        return 0;
    }
    std::size_t bad = 0;
    return detail::utf8_sequence(text, 0, bad);
}

}  // namespace keluna::url
