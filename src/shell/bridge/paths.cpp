/*
 * Handles POSIX paths as plain text. normalise() cuts a string at its slashes, edits the list of
 * segments and puts it together again; join() and resolve() only build a raw string and leave the
 * tidying to it. dirname() and basename() trim and search instead, so "." and ".." are ordinary
 * segments to them, and extname() works on what basename() returns. The functions share no state
 * that changes.
 */
#include "shell/bridge/paths.hpp"

#include <array>
#include <vector>

namespace keluna::shell::bridge::paths {
namespace {

// The segments are views into `path` and must not outlive its text. Empty ones are kept: "a//b/"
// gives "a", "", "b", "".
std::vector<std::string_view> segments_of(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    // With `<=`, a path that ends in "/" gets one more round at start == size, which adds its
    // last, empty segment.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        segments.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

std::string_view without_trailing_slashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return path;
}

struct DirectoryName {
    std::string_view name;
    WellKnownDirectory directory;
};

// well_known_directory_names() repeats these names by hand, so a change here needs the same change
// there.
constexpr std::array kDirectoryNames = std::to_array<DirectoryName>({
    {"home", {BaseDirectory::home, false, ""}},
    {"config", {BaseDirectory::config, false, ""}},
    {"data", {BaseDirectory::data, false, ""}},
    {"cache", {BaseDirectory::cache, false, ""}},
    {"state", {BaseDirectory::state, false, ""}},
    {"runtime", {BaseDirectory::runtime, false, ""}},
    {"desktop", {BaseDirectory::desktop, false, ""}},
    {"documents", {BaseDirectory::documents, false, ""}},
    {"downloads", {BaseDirectory::downloads, false, ""}},
    {"music", {BaseDirectory::music, false, ""}},
    {"pictures", {BaseDirectory::pictures, false, ""}},
    {"public", {BaseDirectory::public_share, false, ""}},
    {"templates", {BaseDirectory::templates, false, ""}},
    {"videos", {BaseDirectory::videos, false, ""}},
    {"temp", {BaseDirectory::temp, false, ""}},
    {"app_config", {BaseDirectory::config, true, ""}},
    {"app_data", {BaseDirectory::data, true, ""}},
    {"app_cache", {BaseDirectory::cache, true, ""}},
    {"app_log", {BaseDirectory::state, true, "logs"}},
});

}  // namespace

std::string normalise(std::string_view path) {
    if (path.empty()) {
        return ".";
    }
    const bool absolute = is_absolute(path);
    const bool trailing_slash = path.back() == '/';
    std::vector<std::string_view> kept;
    for (std::string_view segment : segments_of(path)) {
        if (segment.empty() || segment == ".") {
            continue;
        }
        if (segment == "..") {
            // ".." takes back the last real segment but not a kept "..": "a/../../b" drops "a",
            // then keeps the second ".." and gives "../b". An absolute path has nothing above its
            // root, so "/../b" gives "/b".
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
            } else if (!absolute) {
                kept.push_back(segment);
            }
            continue;
        }
        kept.push_back(segment);
    }
    if (kept.empty()) {
        if (absolute) {
            return "/";
        }
        return trailing_slash ? "./" : ".";
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) {
            result += '/';
        }
        result += kept[i];
    }
    if (trailing_slash) {
        result += '/';
    }
    return result;
}

// An absolute part does not start afresh as it does in resolve(): "a" and "/b" make "a//b", which
// normalises to "a/b".
std::string join(std::span<const std::string> parts) {
    std::string joined;
    for (const std::string& part : parts) {
        if (part.empty()) {
            continue;
        }
        if (!joined.empty()) {
            joined += '/';
        }
        joined += part;
    }
    return normalise(joined);
}

std::string resolve(std::span<const std::string> parts, std::string_view current_directory) {
    std::string resolved;
    // For "/a", "b", "../c" the text grows from "../c" to "b/../c" to "/a/b/../c", where the loop
    // stops; normalised it is "/a/c".
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        if (part->empty()) {
            continue;
        }
        resolved = resolved.empty() ? *part : *part + '/' + resolved;
        if (is_absolute(*part)) {
            break;
        }
    }
    // Also reached with no non-empty part, which gives the current directory itself. A relative
    // `current_directory` gives a relative result.
    if (!is_absolute(resolved)) {
        resolved = std::string(current_directory) + '/' + resolved;
    }
    std::string result = normalise(resolved);
    if (result.size() > 1 && result.back() == '/') {
        result.pop_back();
    }
    return result;
}

std::string dirname(std::string_view path) {
    const std::string_view trimmed = without_trailing_slashes(path);
    const std::size_t slash = trimmed.rfind('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    std::string_view parent = without_trailing_slashes(trimmed.substr(0, slash));
    // "/a" leaves "" here and "//a" leaves "/"; both have the root as parent.
    if (parent.find_first_not_of('/') == std::string_view::npos) {
        return "/";
    }
    return std::string(parent);
}

std::string basename(std::string_view path, std::string_view extension) {
    const std::string_view trimmed = without_trailing_slashes(path);
    if (trimmed == "/") {
        return "";
    }
    // Without a slash rfind() gives npos, and npos + 1 wraps to 0: the whole text is the base.
    std::string_view base = trimmed.substr(trimmed.rfind('/') + 1);
    if (!extension.empty() && base.size() > extension.size() && base.ends_with(extension)) {
        base.remove_suffix(extension.size());
    }
    return std::string(base);
}

std::string extname(std::string_view path) {
    const std::string base = basename(path);
    const std::size_t dot = base.rfind('.');
    // "a.tar.gz" gives ".gz" and "a." gives "."; ".." needs its own test because its last "." is
    // at 1.
    if (dot == std::string::npos || dot == 0 || base == "..") {
        return "";
    }
    return base.substr(dot);
}

bool is_absolute(std::string_view path) noexcept {
    return !path.empty() && path.front() == '/';
}

std::optional<WellKnownDirectory> well_known_directory(std::string_view name) {
    for (const DirectoryName& entry : kDirectoryNames) {
        if (entry.name == name) {
            return entry.directory;
        }
    }
    return std::nullopt;
}

std::string_view well_known_directory_names() noexcept {
    return "home, config, data, cache, state, runtime, desktop, documents, downloads, music, "
           "pictures, public, templates, videos, temp, app_config, app_data, app_cache, app_log";
}

}  // namespace keluna::shell::bridge::paths
