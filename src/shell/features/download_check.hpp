// Whether a finished download is whole: the engine reports a download as finished when the
// connection ends, also when the server closed it before sending all it announced.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace keluna::shell::features {

enum class DownloadEnd {
    whole,
    cut_off,  // fewer bytes than the server announced
    longer,   // more bytes than announced: not the file it described
};

// Judges a download from the response's Content-Length (when it sent one), its
// Content-Encoding, and the bytes received. The length counts the bytes as sent, so it is
// compared only when the body was sent as it is (no encoding, or "identity"); a body without a
// length ends with its connection and cannot be told from a cut-off one.
[[nodiscard]] DownloadEnd judge_download(std::optional<std::string_view> content_length,
                                         std::string_view content_encoding, std::uint64_t received);

}  // namespace keluna::shell::features
