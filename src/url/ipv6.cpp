/*
 * Converts between IPv6 text and eight 16-bit pieces. The parser fills pieces from the left and
 * remembers where "::" stood, then moves the pieces after it to the right end once their number is
 * known. The serialiser goes the other way: it first finds the run of zeros to shorten, then
 * prints the pieces around it.
 */
#include "url/ipv6.hpp"

#include "url/ascii.hpp"

namespace keluna::url::detail {

std::optional<Ipv6Address> parse_ipv6(std::string_view text) {
    Ipv6Address address{};
    int piece_index = 0;
    // Index of the first piece after "::", or -1 while none has been seen.
    int compress = -1;
    std::size_t p = 0;
    const std::size_t n = text.size();
    auto at = [&](std::size_t i) { return i < n ? text[i] : '\0'; };

    if (at(p) == ':') {
        if (at(p + 1) != ':')
            return std::nullopt;
        p += 2;
        // Stepping the index makes "::" stand for at least one zero piece.
        compress = ++piece_index;
    }
    while (p < n) {
        if (piece_index == 8)
            return std::nullopt;
        // A single separator is consumed together with the piece before it, so a colon here
        // belongs to a "::".
        if (text[p] == ':') {
            if (compress != -1)
                return std::nullopt;
            ++p;
            compress = ++piece_index;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && p < n && is_hex_digit(text[p])) {
            value = value * 16 + hex_value(text[p]);
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            if (length == 0)
                return std::nullopt;
            // The digits were read as hex; go back and read them again as decimal.
            p -= length;
            // The dotted part fills two pieces, so it can start at index 6 at the latest.
            if (piece_index > 6)
                return std::nullopt;
            int numbers_seen = 0;
            while (p < n) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (text[p] == '.' && numbers_seen < 4) {
                        ++p;
                    } else {
                        return std::nullopt;
                    }
                }
                if (!is_digit(at(p)))
                    return std::nullopt;
                while (p < n && is_digit(text[p])) {
                    const int number = text[p] - '0';
                    if (ipv4_piece == -1) {
                        ipv4_piece = number;
                    } else if (ipv4_piece == 0) {
                        // A digit after a leading 0 fails: "01" is not accepted here, unlike in an
                        // IPv4 host.
                        return std::nullopt;
                    } else {
                        ipv4_piece = ipv4_piece * 10 + number;
                    }
                    if (ipv4_piece > 255)
                        return std::nullopt;
                    ++p;
                }
                // Two numbers share a piece: 192 then 168 gives 192 * 256 + 168, or 0xc0a8.
                address[static_cast<std::size_t>(piece_index)] = static_cast<std::uint16_t>(
                    address[static_cast<std::size_t>(piece_index)] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4)
                    ++piece_index;
            }
            if (numbers_seen != 4)
                return std::nullopt;
            break;
        }
        if (at(p) == ':') {
            ++p;
            // A lone colon at the end fails, while "1::" goes on to the compression branch.
            if (p >= n)
                return std::nullopt;
        } else if (p < n) {
            return std::nullopt;
        }
        address[static_cast<std::size_t>(piece_index)] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    if (compress != -1) {
        // "1::2:3" leaves 1, 0, 2, 3 in front with compress 2 and piece_index 4. Two swaps, from
        // the back, move 3 to index 7 and 2 to index 6; zeros take their places.
        int swaps = piece_index - compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[static_cast<std::size_t>(piece_index)],
                      address[static_cast<std::size_t>(compress + swaps - 1)]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return std::nullopt;
    }
    return address;
}

void append_ipv6(std::string& out, const Ipv6Address& address) {
    // The first longest run of at least two zero pieces.
    int compress = -1;
    // Starting at 1 with a strict comparison leaves a single zero alone and lets the first of
    // equal runs win.
    int longest = 1;
    for (int i = 0; i < 8;) {
        if (address[static_cast<std::size_t>(i)] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && address[static_cast<std::size_t>(j)] == 0)
            ++j;
        if (j - i > longest) {
            longest = j - i;
            compress = i;
        }
        i = j;
    }
    static constexpr char kLowerHex[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        if (i == compress) {
            // A piece before the run has already written its own colon, so one more completes
            // "::".
            out.append(i == 0 ? "::" : ":");
            i += longest - 1;
            continue;
        }
        const unsigned piece = address[static_cast<std::size_t>(i)];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (piece >> shift) & 0xF;
            // Leading zeros are skipped, but the last digit is always written, so 0 prints as "0".
            if (digit != 0 || started || shift == 0) {
                out.push_back(kLowerHex[digit]);
                started = true;
            }
        }
        if (i != 7)
            out.push_back(':');
    }
}

}  // namespace keluna::url::detail
