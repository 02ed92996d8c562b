// Which navigations load in the window and which leave it for the system's default handlers.
#pragma once

#include <string>
#include <string_view>

#include "routing/opener.hpp"
#include "shell/window.hpp"
#include "url/url.hpp"

namespace keluna {

// Identity services whose sign-in pages open in the default browser.
struct SignInHosts {
    std::string google;  // matches itself and its subdomains
    std::string apple;   // matches itself only
};

// The portal's own site. The authorisation path is a sign-in page only on its host (elsewhere
// it is just another site's page), and loads that its pages start may reach a sign-in page.
struct PortalSite {
    std::string origin;  // as URLs serialise it: "https://keluna.solvanta.com"
    std::string host;
};

[[nodiscard]] PortalSite portal_site_of(const url::Url& portal);

// What the routing hooks are bound to in the set-up step.
struct RoutingConfig {
    SignInHosts sign_in_hosts;
    PortalSite portal;
    Launcher launcher;
};

enum class NavigationRoute {
    load_in_window,
    open_externally,
};

// The decision alone, without acting on it: communication links, the identity services'
// sign-in hosts, and the authorisation path on the portal's host leave the window.
[[nodiscard]] NavigationRoute route_navigation(const url::Url& target, const SignInHosts& hosts,
                                               std::string_view portal_host);

// Whether a navigation that leaves the window may start a handler of the system. Pages and
// their frames decide what they ask for, so only what vouches for itself counts: a click or key
// of the user, in any frame; a redirect of the top-level page's load that the user, the shell
// or a page of the portal started (the portal's sign-in redirect); and a page of the portal
// moving to a sign-in page by itself (after waiting for something, or in a frame of its own).
// Never a frame's redirect, a frame whose engine cannot say which it is, a page of another
// origin, or a mail, phone, text or call link that no user action started.
[[nodiscard]] bool may_hand_over(const shell::NavigationRequest& request,
                                 std::string_view portal_origin);

// The navigation hook: true lets the navigation proceed; false refuses it, after the URL has
// been handed to the default handler when may_hand_over allows it.
bool allow_navigation(const shell::NavigationRequest& request, const RoutingConfig& config,
                      ExternalOpener& opener);

}  // namespace keluna
