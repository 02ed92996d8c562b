// Paths: the path state (segments, "." and ".." resolution, Windows drive letters of file URLs)
// and the opaque path state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace keluna::url::detail {

struct PathOptions {
    bool special = false;
    bool file = false;
    // Set when a setter runs the path state: '?' and '#' are then path characters.
    bool state_override = false;
};

// Runs the path state over in[pos..]: appends "/segment" items to `out`, whose path (a list of
// segments, each written as "/" + segment) starts at `path_start`. Returns where it stopped: at
// '?' or '#' (without state_override) or at the end of `in`.
std::size_t parse_path(std::string& out, std::size_t path_start, std::string_view in,
                       std::size_t pos, PathOptions options);

// Removes the last segment of the path at out[path_start..], keeping a lone drive letter of a file
// URL.
void shorten_path(std::string& out, std::size_t path_start, bool file);

// Runs the opaque path state over in[pos..] (up to '?' or '#'); returns where it stopped.
std::size_t parse_opaque_path(std::string& out, std::string_view in, std::size_t pos);

// "C:" or "C|".
bool is_windows_drive_letter(std::string_view s);
// A drive letter, alone or followed by '/', '\', '?' or '#'.
bool starts_with_windows_drive_letter(std::string_view s);
// Whether the serialised path starts with a segment that is a normalised drive letter ("/C:").
bool starts_with_normalized_drive_segment(std::string_view path);

}  // namespace keluna::url::detail
