/*
 * Writes the path part of a URL in serialised form straight into the caller's string. parse_path
 * cuts the input into segments and appends "/" plus the escaped segment; for ".." it calls
 * shorten_path to take back what was written last, so no separate segment list is kept. A leading
 * drive letter is written as "C:" even when given as "C|", because shorten_path recognises just
 * that form. Opaque paths bypass segments and get lighter escaping.
 */
#include "url/path.hpp"

#include "url/ascii.hpp"
#include "url/percent_encode.hpp"

namespace keluna::url::detail {
namespace {

// Only the 'e' has two cases, so "%2e" and "%2E" are the whole set.
constexpr bool is_encoded_dot(std::string_view s) {
    return s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] == 'e' || s[2] == 'E');
}

constexpr bool is_single_dot(std::string_view s) {
    return s == "." || is_encoded_dot(s);
}

// The length picks the candidates: 2 is "..", 4 is ".%2e" or "%2e.", 6 is "%2e%2e".
constexpr bool is_double_dot(std::string_view s) {
    switch (s.size()) {
        case 2:
            return s == "..";
        case 4:
            return (s[0] == '.' && is_encoded_dot(s.substr(1))) ||
                   (is_encoded_dot(s.substr(0, 3)) && s[3] == '.');
        case 6:
            return is_encoded_dot(s.substr(0, 3)) && is_encoded_dot(s.substr(3));
        default:
            return false;
    }
}

}  // namespace

bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2)))
        return false;
    if (s.size() == 2)
        return true;
    const char c = s[2];
    return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool starts_with_normalized_drive_segment(std::string_view path) {
    return path.size() >= 3 && path[0] == '/' && is_alpha(path[1]) && path[2] == ':' &&
           (path.size() == 3 || path[3] == '/');
}

// The path must be empty or begin with '/' at path_start; otherwise rfind could run back into the
// host. "/a/b" becomes "/a", and "/a" becomes empty.
void shorten_path(std::string& out, std::size_t path_start, bool file) {
    const std::size_t length = out.size() - path_start;
    if (length == 0)
        return;
    // A path of exactly "/C:" stays, so ".." cannot climb above the drive; "/C:/x" is still cut to
    // "/C:".
    if (file && length == 3 &&
        starts_with_normalized_drive_segment(std::string_view(out).substr(path_start))) {
        return;
    }
    out.resize(out.rfind('/'));
}

std::size_t parse_path(std::string& out, std::size_t path_start, std::string_view in,
                       std::size_t pos, PathOptions options) {
    const std::size_t n = in.size();
    std::size_t p = pos;
    while (true) {
        std::size_t end = p;
        while (end < n) {
            const char c = in[end];
            if (c == '/' || (options.special && c == '\\') ||
                (!options.state_override && (c == '?' || c == '#'))) {
                break;
            }
            ++end;
        }
        const std::string_view segment = in.substr(p, end - p);
        const bool slash = end < n && (in[end] == '/' || (options.special && in[end] == '\\'));
        if (segment.size() <= 6 && is_double_dot(segment)) {
            shorten_path(out, path_start, options.file);
            // A final ".." still leaves a trailing slash: "a/b/.." gives "/a/".
            if (!slash)
                out.push_back('/');
        } else if (segment.size() <= 3 && is_single_dot(segment)) {
            if (!slash)
                out.push_back('/');
        } else {
            const bool path_empty = out.size() == path_start;
            out.push_back('/');
            if (options.file && path_empty && is_windows_drive_letter(segment)) {
                out.push_back(segment[0]);
                out.push_back(':');
            } else {
                append_percent_encoded(out, segment, EncodeSet::path);
            }
        }
        if (!slash)
            return end;
        // Input that ends in a slash gets one more pass with an empty segment, so "a/" becomes
        // "/a/".
        p = end + 1;
    }
}

std::size_t parse_opaque_path(std::string& out, std::string_view in, std::size_t pos) {
    std::size_t end = in.find_first_of("?#", pos);
    if (end == std::string_view::npos)
        end = in.size();
    std::string_view text = in.substr(pos, end - pos);
    // A space right before the query or fragment is escaped, so that the path never ends in a
    // space once they are removed.
    const bool escape_last_space = end < in.size() && !text.empty() && text.back() == ' ';
    if (escape_last_space)
        text.remove_suffix(1);
    // This set leaves spaces alone, so "a b " before a '#' becomes "a b%20".
    append_percent_encoded(out, text, EncodeSet::c0_control);
    if (escape_last_space)
        out.append("%20");
    return end;
}

}  // namespace keluna::url::detail
