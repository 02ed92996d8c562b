// The application/x-www-form-urlencoded format of queries ("a=1&b=two+words").
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace keluna::url {

using SearchParams = std::vector<std::pair<std::string, std::string>>;

// Splits on '&', then on the first '='; '+' becomes a space and escapes are decoded. The names and
// values are well-formed UTF-8 (ill-formed sequences become U+FFFD). Pass a URL's query without
// its '?'.
[[nodiscard]] SearchParams parse_search_params(std::string_view query);

// The serialisation ("name=value" joined by '&', with the form set escaped and spaces as '+').
[[nodiscard]] std::string serialize_search_params(const SearchParams& params);

}  // namespace keluna::url
