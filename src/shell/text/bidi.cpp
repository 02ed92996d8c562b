/*
 * Wraps each line that contains a bidirectional control in an isolate of its own, so that its
 * controls cannot reorder text placed around it. Lines are handled separately because an isolate
 * does not reach past the end of a paragraph. append_isolated scans a line once for controls,
 * copies it unchanged if there are none, and otherwise copies it again while balancing its
 * isolates.
 */
#include "shell/text/bidi.hpp"

#include <algorithm>
#include <cstdint>

#include "shell/text/characters.hpp"

namespace keluna::shell::text {
namespace {

constexpr std::string_view kFirstStrongIsolate = "\xE2\x81\xA8";     // U+2068
constexpr std::string_view kPopDirectionalIsolate = "\xE2\x81\xA9";  // U+2069

// Joins the payload bits of one UTF-8 character of one to four bytes; continuation bytes are not
// checked. E2 81 A8 gives 0x2000 + 0x40 + 0x28 = 0x2068.
char32_t code_point(std::string_view character) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(character[i]); };
    switch (character.size()) {
        case 1:
            return byte(0);
        case 2:
            return (char32_t{byte(0)} & 0x1F) << 6 | (byte(1) & 0x3F);
        case 3:
            return (char32_t{byte(0)} & 0x0F) << 12 | (char32_t{byte(1)} & 0x3F) << 6 |
                   (byte(2) & 0x3F);
        default:
            return (char32_t{byte(0)} & 0x07) << 18 | (char32_t{byte(1)} & 0x3F) << 12 |
                   (char32_t{byte(2)} & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

bool opens_isolate(char32_t c) {
    return c >= 0x2066 && c <= 0x2068;
}

bool is_bidi_control(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

// One line, without its line feed.
void append_isolated(std::string_view line, std::string& out) {
    bool controls = false;
    for (std::string_view rest = line; !rest.empty();) {
        // At least one byte is consumed, since a length of zero would keep the loop from ending.
        const std::size_t length = std::max<std::size_t>(character_length(rest), 1);
        controls = controls || is_bidi_control(code_point(rest.substr(0, length)));
        rest.remove_prefix(length);
    }
    if (!controls) {
        out += line;
        return;
    }
    out += kFirstStrongIsolate;
    // Counts the isolates the line itself has opened and not yet closed.
    std::size_t open = 0;
    for (std::string_view rest = line; !rest.empty();) {
        const std::size_t length = std::max<std::size_t>(character_length(rest), 1);
        const std::string_view character = rest.substr(0, length);
        rest.remove_prefix(length);
        const char32_t c = code_point(character);
        if (opens_isolate(c)) {
            ++open;
        } else if (c == 0x2069) {
            // With none open, this character would close the outer isolate early, so it is
            // dropped.
            if (open == 0) {
                continue;
            }
            --open;
        }
        out += character;
    }
    // Closes what the line left open; otherwise the final pop would match an inner isolate and
    // leave the outer one open.
    for (; open > 0; --open) {
        out += kPopDirectionalIsolate;
    }
    out += kPopDirectionalIsolate;
}

}  // namespace

std::string isolated(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (true) {
        const std::size_t end = text.find('\n');
        append_isolated(text.substr(0, end), out);
        if (end == std::string_view::npos) {
            return out;
        }
        out += '\n';
        text.remove_prefix(end + 1);
    }
}

}  // namespace keluna::shell::text
