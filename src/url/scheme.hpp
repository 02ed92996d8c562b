// Schemes: the special ones, their default ports, and scanning the scheme of an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "url/ascii.hpp"

namespace keluna::url::detail {

enum class SchemeType : std::uint8_t { other = 0, http, https, ws, wss, ftp, file };

// `scheme` is already lower case.
constexpr SchemeType classify_scheme(std::string_view scheme) {
    switch (scheme.size()) {
        case 2:
            return scheme == "ws" ? SchemeType::ws : SchemeType::other;
        case 3:
            if (scheme == "wss")
                return SchemeType::wss;
            if (scheme == "ftp")
                return SchemeType::ftp;
            return SchemeType::other;
        case 4:
            if (scheme == "http")
                return SchemeType::http;
            if (scheme == "file")
                return SchemeType::file;
            return SchemeType::other;
        case 5:
            return scheme == "https" ? SchemeType::https : SchemeType::other;
        default:
            return SchemeType::other;
    }
}

constexpr bool is_special(SchemeType t) {
    return t != SchemeType::other;
}

// The default port, or -1 for none (file and the non-special schemes).
constexpr int default_port(SchemeType t) {
    switch (t) {
        case SchemeType::http:
        case SchemeType::ws:
            return 80;
        case SchemeType::https:
        case SchemeType::wss:
            return 443;
        case SchemeType::ftp:
            return 21;
        default:
            return -1;
    }
}

// The length of the scheme at the start of `in` when `in` starts with an ASCII alpha, then scheme
// characters, then ':'; otherwise 0 (no scheme: the input is relative).
constexpr std::size_t scan_scheme(std::string_view in) {
    if (in.empty() || !is_alpha(in[0]))
        return 0;
    for (std::size_t i = 1; i < in.size(); ++i) {
        if (in[i] == ':')
            return i;
        if (!has_class(in[i], kSchemeChar))
            return 0;
    }
    return 0;
}

}  // namespace keluna::url::detail
