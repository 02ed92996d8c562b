// Which navigations load in the window and which leave it for the system's default handlers.
#pragma once

#include <string>

#include "routing/opener.hpp"
#include "shell/window.hpp"
#include "url/url.hpp"

namespace keluna {

// Identity services whose sign-in pages open in the default browser.
struct SignInHosts {
    std::string google;  // matches itself and its subdomains
    std::string apple;   // matches itself only
};

// What the routing hooks are bound to in the set-up step.
struct RoutingConfig {
    SignInHosts sign_in_hosts;
    Launcher launcher;
};

enum class NavigationRoute {
    load_in_window,
    open_externally,
};

// The decision alone, without acting on it.
[[nodiscard]] NavigationRoute route_navigation(const url::Url& target, const SignInHosts& hosts);

// The navigation hook: true lets the navigation proceed; false refuses it after the URL has
// been handed to the default handler.
bool allow_navigation(const shell::NavigationRequest& request, const RoutingConfig& config);

}  // namespace keluna
