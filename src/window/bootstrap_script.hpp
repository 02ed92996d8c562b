// The script every top-level page of the window receives at document start: the desktop
// marker, and a click listener that sends links to other hosts to the default browser.
#pragma once

#include <string>
#include <string_view>

#include "url/url.hpp"

namespace keluna {

// What the marker's "platform" says: the system this shell was built for.
#if defined(__APPLE__)
inline constexpr std::string_view kDesktopPlatform = "macos";
#else
inline constexpr std::string_view kDesktopPlatform = "linux";
#endif

// The portal's host as links to it carry it: with ":port" when the portal URL names a port
// other than its scheme's default, so that links to a portal on such a port still count as
// its own.
[[nodiscard]] std::string home_host(const url::Url& portal_url);

// The script: window/bootstrap.js applied to the marker {"platform", "version"}, to the
// portal's home host and to the protocols its click handler compares (the routing's table).
[[nodiscard]] std::string page_bootstrap_script(std::string_view version,
                                                const url::Url& portal_url);

// window/bootstrap.js as it is, compiled in at build time: a function of the marker, the home
// host and the protocols.
[[nodiscard]] std::string_view page_bootstrap_function() noexcept;

}  // namespace keluna
