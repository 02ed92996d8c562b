// IPv6 hosts: the parser (with compression and a trailing dotted IPv4 part) and the serialiser
// (lower-case hex, the first longest run of two or more zero pieces compressed to "::").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keluna::url::detail {

using Ipv6Address = std::array<std::uint16_t, 8>;

// `text` is what stands between the brackets. nullopt on failure.
std::optional<Ipv6Address> parse_ipv6(std::string_view text);

// Appends the address without brackets.
void append_ipv6(std::string& out, const Ipv6Address& address);

}  // namespace keluna::url::detail
