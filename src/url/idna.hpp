// Domain to ASCII for non-ASCII domains: UTS #46 through ICU with the URL Standard's options.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace keluna::url::detail {

// Unicode ToASCII of a (well-formed) UTF-8 domain: CheckBidi, CheckJoiners, nontransitional;
// CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength set to `strict`. nullopt when an error is
// recorded that these options do not ignore.
std::optional<std::string> unicode_to_ascii(std::string_view domain, bool strict);

}  // namespace keluna::url::detail
