// The host parser: IPv6 in brackets, opaque hosts of non-special URLs, domains (percent-decoded,
// then domain to ASCII) and the IPv4 addresses that domains ending in a number must be.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace keluna::url::detail {

// Parses `input` and appends the serialised host to `out`. `is_opaque` is true for the hosts of
// non-special URLs. On failure returns nullopt and leaves `out` as it was.
std::optional<HostKind> parse_host(std::string& out, std::string_view input, bool is_opaque);

}  // namespace keluna::url::detail
