// Character classes of the URL parser as constexpr lookup tables (one byte of flags per octet).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace keluna::url::detail {

// One bit per class, so that an octet can be in several at once: 'a' is a letter, a hex digit and
// a scheme character.
enum CharClass : std::uint8_t {
    kAlpha = 1u << 0,
    kDigit = 1u << 1,
    kHexDigit = 1u << 2,
    kSchemeChar = 1u << 3,       // ASCII alphanumeric, '+', '-', '.'
    kForbiddenHost = 1u << 4,    // forbidden host code point
    kForbiddenDomain = 1u << 5,  // forbidden domain code point (a superset of the above)
    kC0OrSpace = 1u << 6,        // C0 control or space (trimmed around the input)
    kTabOrNewline = 1u << 7,     // removed from the input everywhere
};

constexpr std::array<std::uint8_t, 256> make_char_classes() {
    std::array<std::uint8_t, 256> t{};
    // The counter is wider than an octet; a std::uint8_t would wrap from 255 to 0 and never end
    // the loop. Octets from 0x80 up match no test below and keep the value 0.
    for (unsigned c = 0; c < 256; ++c) {
        std::uint8_t f = 0;
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (alpha)
            f |= kAlpha;
        if (digit)
            f |= kDigit;
        if (digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
            f |= kHexDigit;
        if (alpha || digit || c == '+' || c == '-' || c == '.')
            f |= kSchemeChar;
        if (c <= 0x20)
            f |= kC0OrSpace;
        if (c == '\t' || c == '\n' || c == '\r')
            f |= kTabOrNewline;
        switch (c) {
            case 0x00:
            case '\t':
            case '\n':
            case '\r':
            case ' ':
            case '#':
            case '/':
            case ':':
            case '<':
            case '>':
            case '?':
            case '@':
            case '[':
            case '\\':
            case ']':
            case '^':
            case '|':
                // Setting both flags together is what keeps the domain set a superset of the host
                // set; a new host character belongs in this list.
                f |= kForbiddenHost | kForbiddenDomain;
                break;
            default:
                break;
        }
        // Adds what is forbidden in a domain only: the remaining C0 controls, '%' and DEL.
        if (c < 0x20 || c == '%' || c == 0x7F)
            f |= kForbiddenDomain;
        t[c] = f;
    }
    return t;
}

inline constexpr std::array<std::uint8_t, 256> kCharClasses = make_char_classes();

constexpr bool has_class(char c, std::uint8_t cls) {
    // The cast matters where char is signed: octet 0x80 would otherwise be the index -128. With
    // several flags or-ed in `cls`, one match is enough.
    return (kCharClasses[static_cast<unsigned char>(c)] & cls) != 0;
}
constexpr bool is_alpha(char c) {
    return has_class(c, kAlpha);
}
constexpr bool is_digit(char c) {
    return has_class(c, kDigit);
}
constexpr bool is_hex_digit(char c) {
    return has_class(c, kHexDigit);
}
constexpr char to_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// The caller checks is_hex_digit first: other characters fall through to the last line and give a
// meaningless number ('G' gives 16). 'b' and 'B' both give 11.
constexpr unsigned hex_value(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    return static_cast<unsigned>(c - 'A' + 10);
}

// Indexed by a value from 0 to 15; index 16 is the terminating zero.
inline constexpr char kUpperHex[] = "0123456789ABCDEF";

constexpr bool is_ascii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// ASCII case-insensitive comparison with a lower-case literal.
constexpr bool equals_ignore_case(std::string_view s, std::string_view lower) {
    if (s.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only `s` is folded, so an upper-case letter in `lower` could never match.
        if (to_lower(s[i]) != lower[i])
            return false;
    }
    return true;
}

// Appends the shortest decimal form of `value`.
inline void append_decimal(std::string& out, std::uint32_t value) {
    // Ten digits hold the largest 32-bit value, 4294967295.
    char digits[10];
    std::size_t n = 0;
    // The body runs before the test so that 0 still gives one digit.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    // Digits were stored lowest first, 305 as 5, 0, 3, so they are appended from the back.
    while (n != 0)
        out.push_back(digits[--n]);
}

}  // namespace keluna::url::detail
