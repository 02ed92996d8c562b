/*
 * Escapes and unescapes strings by copying unchanged stretches in one append and handling just the
 * bytes between them. Both directions keep a start index, `run`, for the stretch not yet copied,
 * and flush it before each replacement and once at the end. The two public encoders share one
 * template that differs in how it writes a space.
 */
#include "url/percent_encode.hpp"

#include "url/ascii.hpp"
#include "url/utf8.hpp"

namespace keluna::url::detail {
namespace {

void append_escape(std::string& out, unsigned char byte) {
    const char esc[3] = {'%', kUpperHex[byte >> 4], kUpperHex[byte & 0xF]};
    out.append(esc, 3);
}

template <bool SpaceAsPlus>
void encode(std::string& out, std::string_view in, EncodeSet set) {
    const auto mask = static_cast<std::uint8_t>(set);
    std::size_t run = 0;
    std::size_t i = 0;
    while (i < in.size()) {
        const auto c = static_cast<unsigned char>(in[i]);
        if ((kEncodeSets[c] & mask) == 0) {
            ++i;
            continue;
        }
        out.append(in.data() + run, i - run);
        if (SpaceAsPlus && c == ' ') {
            out.push_back('+');
            ++i;
        } else if (c < 0x80) {
            append_escape(out, c);
            ++i;
        } else {
            // All non-ASCII bytes are in every set, so `i` is at the start of a sequence here. On
            // failure `bad` gives the bytes to skip, and one replacement stands for them all.
            std::size_t bad = 0;
            const std::size_t n = utf8_sequence(in, i, bad);
            if (n != 0) {
                for (std::size_t k = 0; k < n; ++k) {
                    append_escape(out, static_cast<unsigned char>(in[i + k]));
                }
                i += n;
            } else {
                out.append("%EF%BF%BD");
                i += bad;
            }
        }
        run = i;
    }
    out.append(in.data() + run, in.size() - run);
}

}  // namespace

void append_percent_encoded(std::string& out, std::string_view in, EncodeSet set) {
    encode<false>(out, in, set);
}

void append_form_encoded(std::string& out, std::string_view in) {
    encode<true>(out, in, EncodeSet::form_urlencoded);
}

void append_percent_decoded(std::string& out, std::string_view in) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // A '%' with fewer than two characters after it is kept as text.
        if (in[i] != '%' || i + 2 >= in.size() || !is_hex_digit(in[i + 1]) ||
            !is_hex_digit(in[i + 2])) {
            continue;
        }
        out.append(in.data() + run, i - run);
        out.push_back(static_cast<char>(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2])));
        // The loop's own ++i passes the last digit. Decoded output is not scanned again, so
        // "%2541" yields "%41".
        i += 2;
        run = i + 1;
    }
    out.append(in.data() + run, in.size() - run);
}

}  // namespace keluna::url::detail
