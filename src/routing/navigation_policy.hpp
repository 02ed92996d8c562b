// Which navigations load in the window and which leave it for the system's default handlers.
#pragma once

#include <string_view>

#include "url/url.hpp"

namespace keluna {

struct SignInHosts {
    std::string_view google;  // matches itself and its subdomains
    std::string_view apple;   // matches itself only
};

enum class NavigationRoute {
    load_in_window,
    open_externally,
};

// The decision alone, without acting on it.
[[nodiscard]] NavigationRoute route_navigation(const url::Url& target, const SignInHosts& hosts);

// The navigation hook: true lets the navigation proceed; false refuses it after the URL has
// been handed to the default handler.
bool allow_navigation(const url::Url& target);

}  // namespace keluna
