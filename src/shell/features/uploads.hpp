// Which files the file chooser of an upload offers first: the page's `accept` attribute names
// extensions (".pdf") and media types ("image/png", "image/*") alike, and both make the
// chooser's first filter; "All files" is always the second, so that a file the page did not
// foresee can still be chosen. The engine passes on the media types only, so the shell reads
// the attribute itself. No engine types.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace keluna::shell::features {

// A page's attribute is read within these bounds: the rest of it is left out.
inline constexpr std::size_t kMostAcceptTokens = 32;
inline constexpr std::size_t kMostAcceptTokenLength = 64;

struct UploadFilter {
    std::vector<std::string> suffixes;    // "pdf", "jpg": without the dot, lower case
    std::vector<std::string> mime_types;  // "image/png", "image/*": lower case
    std::string name;                     // the filter's name in the chooser

    [[nodiscard]] bool empty() const { return suffixes.empty() && mime_types.empty(); }
};

// The filter for an upload. `accept` is the attribute of the file input that asked (empty when
// it cannot be read); `engine_mime_types` are the media types the engine read from the same
// attribute. An attribute whose media types are not the engine's belongs to another input: it
// is left out, and the engine's types alone make the filter.
[[nodiscard]] UploadFilter upload_filter(std::string_view accept,
                                         const std::vector<std::string>& engine_mime_types);

}  // namespace keluna::shell::features
