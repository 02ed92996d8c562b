/*
 * Converts between a query string and a list of name and value pairs. Parsing splits the raw text
 * first and decodes each piece afterwards, so an escaped '&' or '=' stays inside its name or
 * value. Order and duplicate names are kept in both directions.
 */
#include "url/search_params.hpp"

#include "url/percent_encode.hpp"
#include "url/utf8.hpp"

namespace keluna::url {
namespace {

// UTF-8 decode without BOM, re-encoded: ill-formed sequences become U+FFFD.
std::string decode_component(std::string_view raw) {
    std::string plus_free;
    // '+' is replaced before the escapes are decoded; the other order would turn "%2B" into a
    // space as well.
    if (raw.find('+') != std::string_view::npos) {
        plus_free.assign(raw.data(), raw.size());
        for (char& c : plus_free) {
            if (c == '+')
                c = ' ';
        }
        raw = plus_free;
    }
    std::string bytes;
    bytes.reserve(raw.size());
    detail::append_percent_decoded(bytes, raw);
    if (detail::is_valid_utf8(bytes))
        return bytes;
    std::string out;
    out.reserve(bytes.size() + 8);
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t bad = 0;
        const std::size_t n = detail::utf8_sequence(bytes, i, bad);
        if (n != 0) {
            out.append(bytes, i, n);
            i += n;
        } else {
            out.append("\xEF\xBF\xBD");
            i += bad;
        }
    }
    return out;
}

}  // namespace

SearchParams parse_search_params(std::string_view query) {
    SearchParams params;
    std::size_t start = 0;
    // With `<=`, an empty last piece gets a pass too; `start` then becomes size + 1, which ends
    // the loop.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos)
            end = query.size();
        const std::string_view pair = query.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            // Without '=', `eq` is npos and the whole pair is the name: "a" gives ("a", ""), while
            // "a=b=c" gives ("a", "b=c").
            const std::string_view name = pair.substr(0, eq);
            const std::string_view value =
                eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
            params.emplace_back(decode_component(name), decode_component(value));
        }
        start = end + 1;
    }
    return params;
}

std::string serialize_search_params(const SearchParams& params) {
    std::string out;
    for (const auto& [name, value] : params) {
        // Every pair writes at least '=', so `out` is empty only before the first one.
        if (!out.empty())
            out.push_back('&');
        detail::append_form_encoded(out, name);
        out.push_back('=');
        detail::append_form_encoded(out, value);
    }
    return out;
}

}  // namespace keluna::url
