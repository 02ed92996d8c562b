/*
 * Converts between bytes and base64 by packing 24 bits at a time into an integer: three bytes on
 * one side, four characters of six bits on the other. Encoding indexes the alphabet directly,
 * while decoding uses a reverse table built from that same alphabet at compile time, so the two
 * cannot disagree.
 */
#include "shell/text/base64.hpp"

#include <array>

namespace keluna::shell::text {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> make_values() {
    std::array<std::uint8_t, 256> values{};
    values.fill(kNotInAlphabet);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return values;
}

constexpr std::array<std::uint8_t, 256> kValues = make_values();

}  // namespace

std::string encode_base64(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The bytes 4D 61 6E make 0x4D616E, which splits into 19, 22, 5 and 46, written "TWFu".
        const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += kAlphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The missing bytes count as zero: a lone 4D gives the indexes 19 and 16, then two pads,
        // "TQ==".
        const std::uint32_t group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    // Padding, when present, completes the last group of four.
    if (text.size() % 4 == 0 && text.ends_with('=')) {
        // Any "=" left after this is refused by the table lookup, as in "TQ=", whose length is no
        // multiple of four.
        text.remove_suffix(text.ends_with("==") ? 2 : 1);
    }
    // One character over a multiple of four carries six bits, too few for a byte.
    if (text.size() % 4 == 1) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t group = 0;
    std::size_t in_group = 0;
    for (const char c : text) {
        const std::uint8_t value = kValues[static_cast<unsigned char>(c)];
        if (value == kNotInAlphabet) {
            return std::nullopt;
        }
        group = (group << 6) | value;
        if (++in_group == 4) {
            // Each cast keeps the low eight bits of the shifted group.
            bytes.push_back(static_cast<std::uint8_t>(group >> 16));
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
            bytes.push_back(static_cast<std::uint8_t>(group));
            group = 0;
            in_group = 0;
        }
    }
    // A last group of two or three characters holds one or two bytes; the bits left over
    // must be zero, as an encoder writes them.
    if (in_group == 2) {
        // Two characters carry 12 bits, a byte and four spare. "TQ" gives 0x4D0 and so the byte
        // 4D; "TR" gives 0x4D1 and is refused.
        if ((group & 0x0F) != 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(group >> 4));
    } else if (in_group == 3) {
        // Three characters carry 18 bits, two bytes and two spare.
        if ((group & 0x03) != 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(group >> 10));
        bytes.push_back(static_cast<std::uint8_t>(group >> 2));
    }
    return bytes;
}

}  // namespace keluna::shell::text
