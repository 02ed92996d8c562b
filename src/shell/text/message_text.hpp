// How messages on standard error name URLs and other outside text: enough to tell what was
// meant, never a secret it carries (sign-in codes and tokens travel in queries and fragments,
// passwords in the user info), and never more than one short line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace keluna::shell::text {

// Longest text a message gives for one URL or argument, in characters, the ellipsis included.
inline constexpr std::size_t kMessageTextLimit = 512;

// How a message lays out the parts of a URL it names.
enum class UrlShape {
    // As the URL's own serialisation writes them: scheme, host, port and path (of a data: URL
    // only its media type, since its path is its content).
    address,
    // "scheme://host" and the path, whatever the URL: a deep link's line names its parts so,
    // also for a link without a host or with an opaque path. The host is written with its port
    // where the URL has one other than its scheme's default ("host:port").
    scheme_host_path,
};

// The one way a message names a URL: without user name, password, query and fragment, cut to
// kMessageTextLimit characters and kept on one line (see cut_for_message).
[[nodiscard]] std::string url_for_message(const url::Url& target,
                                          UrlShape shape = UrlShape::address);

// Outside text that may not be a URL (an argument of a start): everything from the first "?" or
// "#" on is left out, and so is the user info of an authority ("//user:secret@host").
[[nodiscard]] std::string text_for_message(std::string_view text);

// Cuts `text` (UTF-8) to kMessageTextLimit characters, the last being "…" when it was cut, and
// replaces control characters and ill-formed bytes so that it stays one line.
[[nodiscard]] std::string cut_for_message(std::string_view text);

}  // namespace keluna::shell::text
