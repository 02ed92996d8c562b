// IPv4 hosts: the "ends in a number" check, the parser (decimal, octal, hex, 1 to 4 parts) and
// the serialiser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keluna::url::detail {

// True when the last label (ignoring one trailing empty label) is all digits or "0x"-hex: such a
// domain must be an IPv4 address or fail.
bool ends_in_a_number(std::string_view domain);

// nullopt on failure.
std::optional<std::uint32_t> parse_ipv4(std::string_view domain);

void append_ipv4(std::string& out, std::uint32_t address);

}  // namespace keluna::url::detail
