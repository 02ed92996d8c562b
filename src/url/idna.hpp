// Domain to ASCII for non-ASCII domains: UTS #46 through ICU with the URL Standard's options.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace keluna::url::detail {

// The longest domain handed to ICU, in bytes of UTF-8: 255 octets, the longest name a resolver
// takes, at 4 bytes a character. Longer domains that are not all ASCII fail to parse.
inline constexpr std::size_t kMaxIdnaInputBytes = 255 * 4;
// Bytes of ASCII output that one byte of input can become at most (see idna.cpp).
inline constexpr std::size_t kMaxIdnaExpansion = 6 * 10 + 4;

// Unicode ToASCII of a (well-formed) UTF-8 domain: CheckBidi, CheckJoiners, nontransitional;
// CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength set to `strict`. nullopt when an error is
// recorded that these options do not ignore, or when the domain is longer than
// kMaxIdnaInputBytes.
std::optional<std::string> unicode_to_ascii(std::string_view domain, bool strict);

}  // namespace keluna::url::detail
