// Percent-encode sets and the UTF-8 percent-encoding and percent-decoding of strings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace keluna::url::detail {

// Each set is one bit of a table entry; every set holds the C0 controls, U+007F and all non-ASCII.
enum class EncodeSet : std::uint8_t {
    c0_control = 1u << 0,
    fragment = 1u << 1,
    query = 1u << 2,
    special_query = 1u << 3,
    path = 1u << 4,
    userinfo = 1u << 5,
    component = 1u << 6,
    form_urlencoded = 1u << 7,
};

constexpr std::array<std::uint8_t, 256> make_encode_sets() {
    std::array<std::uint8_t, 256> t{};
    auto in = [](unsigned c, std::string_view extra) {
        return extra.find(static_cast<char>(c)) != std::string_view::npos;
    };
    for (unsigned c = 0; c < 256; ++c) {
        const bool c0 = c < 0x20 || c > 0x7E;
        const bool fragment = c0 || in(c, " \"<>`");
        const bool query = c0 || in(c, " \"#<>");
        const bool special_query = query || c == '\'';
        const bool path = query || in(c, "?^`{}");
        const bool userinfo = path || in(c, "/:;=@[\\]^|");
        const bool component = userinfo || in(c, "$%&+,");
        const bool form = component || in(c, "!'()~");
        std::uint8_t f = 0;
        if (c0)
            f |= static_cast<std::uint8_t>(EncodeSet::c0_control);
        if (fragment)
            f |= static_cast<std::uint8_t>(EncodeSet::fragment);
        if (query)
            f |= static_cast<std::uint8_t>(EncodeSet::query);
        if (special_query)
            f |= static_cast<std::uint8_t>(EncodeSet::special_query);
        if (path)
            f |= static_cast<std::uint8_t>(EncodeSet::path);
        if (userinfo)
            f |= static_cast<std::uint8_t>(EncodeSet::userinfo);
        if (component)
            f |= static_cast<std::uint8_t>(EncodeSet::component);
        if (form)
            f |= static_cast<std::uint8_t>(EncodeSet::form_urlencoded);
        t[c] = f;
    }
    return t;
}

inline constexpr std::array<std::uint8_t, 256> kEncodeSets = make_encode_sets();

constexpr bool in_encode_set(char c, EncodeSet set) {
    return (kEncodeSets[static_cast<unsigned char>(c)] & static_cast<std::uint8_t>(set)) != 0;
}

// Appends `in` to `out`, UTF-8 percent-encoding every byte in `set`. Existing escapes pass
// unchanged (only the component and form sets hold '%'). An ill-formed UTF-8 sequence becomes
// "%EF%BF%BD", as the UTF-8 decoder would have made it U+FFFD first.
void append_percent_encoded(std::string& out, std::string_view in, EncodeSet set);

// Same, but a space becomes '+' (application/x-www-form-urlencoded serialisation).
void append_form_encoded(std::string& out, std::string_view in);

// Appends the percent-decoding of `in` (a '%' not followed by two hex digits stays as it is).
void append_percent_decoded(std::string& out, std::string_view in);

}  // namespace keluna::url::detail
