/*
 * Decides whether a domain has to be an IPv4 address, parses it into 32 bits and prints it as
 * dotted decimal. The check is deliberately looser than the parser: "1.2.09" ends in a number, yet
 * fails to parse because 9 is no octal digit. The host parser runs the check first and turns such
 * a failure into a failed host, not a plain domain.
 */
#include "url/ipv4.hpp"

#include <array>

#include "url/ascii.hpp"

namespace keluna::url::detail {
namespace {

// Values above this saturate: they only need to compare greater than any allowed part.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

// The IPv4 number parser: nullopt on failure, else the (saturated) value.
std::optional<std::uint64_t> parse_number(std::string_view s) {
    if (s.empty())
        return std::nullopt;
    unsigned radix = 10;
    // "0x" alone loses its prefix and yields 0. A lone "0" is too short for either prefix and
    // stays decimal.
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        radix = 16;
        s.remove_prefix(2);
    } else if (s.size() >= 2 && s[0] == '0') {
        radix = 8;
        s.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : s) {
        unsigned digit = 0;
        if (radix == 16) {
            if (!is_hex_digit(c))
                return std::nullopt;
            digit = hex_value(c);
        } else {
            if (!is_digit(c))
                return std::nullopt;
            digit = static_cast<unsigned>(c - '0');
            if (digit >= radix)
                return std::nullopt;
        }
        value = value * radix + digit;
        // Clamping at each step keeps the next product within 64 bits however long the part is,
        // while the loop still rejects a bad digit further on.
        if (value > kSaturated)
            value = kSaturated;
    }
    return value;
}

}  // namespace

bool ends_in_a_number(std::string_view domain) {
    if (!domain.empty() && domain.back() == '.')
        domain.remove_suffix(1);
    const std::size_t dot = domain.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
    if (last.empty())
        return false;
    bool all_digits = true;
    for (char c : last) {
        if (!is_digit(c)) {
            all_digits = false;
            break;
        }
    }
    if (all_digits)
        return true;
    // "0x" with nothing after it counts as a number, matching parse_number.
    if (last.size() < 2 || last[0] != '0' || (last[1] != 'x' && last[1] != 'X'))
        return false;
    for (char c : last.substr(2)) {
        if (!is_hex_digit(c))
            return false;
    }
    return true;
}

std::optional<std::uint32_t> parse_ipv4(std::string_view domain) {
    if (!domain.empty() && domain.back() == '.' && domain.size() > 1)
        domain.remove_suffix(1);
    std::array<std::uint64_t, 4> numbers{};
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = domain.find('.', start);
        // Without a further dot the count wraps to a huge value, which substr cuts to the rest of
        // the text.
        const std::string_view part = domain.substr(start, dot - start);
        // Tested before the store, so a fifth part never reaches the four-element array.
        if (count == 4)
            return std::nullopt;  // more than four parts
        const auto n = parse_number(part);
        if (!n)
            return std::nullopt;
        numbers[count++] = *n;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (numbers[i] > 255)
            return std::nullopt;
    }
    // The last part fills all the bytes the others leave: with 3 parts the limit is 1 << 16, so
    // "192.168.257" is accepted and gives 192.168.1.1.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - count));
    std::uint64_t ipv4 = numbers[count - 1];
    if (ipv4 >= limit)
        return std::nullopt;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        ipv4 += numbers[i] << (8 * (3 - i));
    }
    return static_cast<std::uint32_t>(ipv4);
}

void append_ipv4(std::string& out, std::uint32_t address) {
    char text[16];
    std::size_t len = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned byte = (address >> shift) & 0xFF;
        if (byte >= 100)
            text[len++] = static_cast<char>('0' + byte / 100);
        if (byte >= 10)
            text[len++] = static_cast<char>('0' + (byte / 10) % 10);
        text[len++] = static_cast<char>('0' + byte % 10);
        if (shift != 0)
            text[len++] = '.';
    }
    out.append(text, len);
}

}  // namespace keluna::url::detail
