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

// Whether a navigation that leaves the window may start a handler of the system: one the user
// started, in any frame; a redirect of the top-level page's load (the portal's sign-in
// redirect); and, where the shell cannot say which frame asks, a page's own move to a sign-in
// page, which may follow a click only after the page has waited for something. Never a frame
// by itself, nor a mail, phone, text or call link that no user action started.
[[nodiscard]] bool may_hand_over(const shell::NavigationRequest& request);

// The navigation hook: true lets the navigation proceed; false refuses it, after the URL has
// been handed to the default handler when may_hand_over allows it.
bool allow_navigation(const shell::NavigationRequest& request, const RoutingConfig& config,
                      ExternalOpener& opener);

}  // namespace keluna
