// File names for downloads. The name a response or a link suggests comes from the page or its
// server: it must not reach another folder, hide itself, break a line of output or exceed what
// file systems take.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace keluna::shell::features {

// Longest name, in bytes, that safe_download_name gives: room is left for " (999)" and for
// the 255 bytes that common file systems allow.
inline constexpr std::size_t kDownloadNameLimit = 200;

// The suggested name made safe: path separators become "_", control characters and ill-formed
// UTF-8 are dropped, leading dots and white space and trailing white space are removed, and
// the name is cut to kDownloadNameLimit bytes, keeping a short extension. A name with nothing
// left becomes "download".
[[nodiscard]] std::string safe_download_name(std::string_view suggested);

// The name to try when `name` is taken: "invoice (1).pdf" for number 1.
[[nodiscard]] std::string numbered_download_name(std::string_view name, unsigned number);

}  // namespace keluna::shell::features
