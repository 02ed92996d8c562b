#include "routing/navigation_policy.hpp"

namespace keluna {
namespace {

constexpr std::string_view kAuthorizePathPrefix = "/auth/v1/authorize";

// Navigations of these schemes leave the window for the system's handlers. Narrower than the
// opener's list (which is what may be handed over at all): web addresses leave the window
// only when they are sign-in pages, and "facetime-audio" is not among the schemes a
// navigation sends away.
bool is_communication_scheme(std::string_view scheme) {
    return scheme == "tel" || scheme == "sms" || scheme == "mailto" || scheme == "facetime";
}

bool is_sign_in_host(std::string_view host, const SignInHosts& hosts) {
    if (host == hosts.apple || host == hosts.google) {
        return true;
    }
    // A true subdomain only: "x.accounts.google.com", never "evilaccounts.google.com".
    return host.size() > hosts.google.size() && host.ends_with(hosts.google) &&
           host[host.size() - hosts.google.size() - 1] == '.';
}

}  // namespace

NavigationRoute route_navigation(const url::Url& target, const SignInHosts& hosts) {
    const std::string_view scheme = target.scheme();
    if (is_communication_scheme(scheme)) {
        return NavigationRoute::open_externally;
    }
    if (scheme == "http" || scheme == "https") {
        if (is_sign_in_host(target.host().value_or(""), hosts) ||
            target.pathname().starts_with(kAuthorizePathPrefix)) {
            return NavigationRoute::open_externally;
        }
    }
    return NavigationRoute::load_in_window;
}

bool may_hand_over(const shell::NavigationRequest& request) {
    using shell::NavigationFrame;
    if (request.user_gesture) {
        return true;
    }
    if (request.frame == NavigationFrame::sub) {
        return false;
    }
    if (request.redirect) {
        return request.frame == NavigationFrame::main;
    }
    return !is_communication_scheme(request.target.scheme());
}

bool allow_navigation(const shell::NavigationRequest& request, const RoutingConfig& config,
                      ExternalOpener& opener) {
    if (route_navigation(request.target, config.sign_in_hosts) == NavigationRoute::load_in_window) {
        return true;
    }
    if (may_hand_over(request)) {
        open_in_default_browser(request.target, opener);
    }
    return false;
}

}  // namespace keluna
