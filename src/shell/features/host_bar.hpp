// What the bar above a page of another site says. The window has no address bar and its title
// never changes, so the bar is the one place that says where the person is: it names the site
// of every page that is not the portal's, and is never emptied or pushed out of sight.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace keluna::shell::features {

// Hosts longer than this are cut in the middle, so that both ends and "Not secure" stay in
// sight.
inline constexpr std::size_t kLongestShownHost = 60;

// The bar's text for the top-level page `page`, or none when the page is the portal's. Pages
// without a site of their own (about:, data:, or a blob: that names none) take the site of the
// page that made them: `creator`, the page shown before, when known. An http page's host is
// said to be "Not secure — host", in the person's language.
[[nodiscard]] std::optional<std::string> host_bar_text(const url::Url& page,
                                                       const url::Url* creator,
                                                       std::string_view portal_origin);

// `host` cut in the middle to at most `longest` characters, with "…" where it was cut.
[[nodiscard]] std::string cut_in_the_middle(std::string_view host, std::size_t longest);

}  // namespace keluna::shell::features
