#include "routing/navigation_policy.hpp"

#include "routing/schemes.hpp"

namespace keluna {
namespace {

constexpr std::string_view kAuthorizePathPrefix = "/auth/v1/authorize";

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
    if (leaves_window(scheme)) {
        return NavigationRoute::open_externally;
    }
    if (is_web_scheme(scheme)) {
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
    return !leaves_window(request.target.scheme());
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
