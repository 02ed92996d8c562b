#include "routing/navigation_policy.hpp"

#include "shell/links/schemes.hpp"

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

PortalSite portal_site_of(const url::Url& portal) {
    return {portal.origin(), std::string(portal.host().value_or(""))};
}

NavigationRoute route_navigation(const url::Url& target, const SignInHosts& hosts,
                                 std::string_view portal_host) {
    const std::string_view scheme = target.scheme();
    if (shell::links::leaves_window(scheme)) {
        return NavigationRoute::open_externally;
    }
    if (shell::links::is_web_scheme(scheme)) {
        const std::string_view host = target.host().value_or("");
        if (is_sign_in_host(host, hosts)) {
            return NavigationRoute::open_externally;
        }
        // Anyone can serve this path: on another host it names no sign-in the portal asked for,
        // and would let a page choose which site the browser opens.
        if (!portal_host.empty() && host == portal_host &&
            target.pathname().starts_with(kAuthorizePathPrefix)) {
            return NavigationRoute::open_externally;
        }
    }
    return NavigationRoute::load_in_window;
}

bool may_hand_over(const shell::NavigationRequest& request, std::string_view portal_origin) {
    using shell::LoadStarter;
    using shell::NavigationFrame;
    if (request.user_gesture) {
        return true;
    }
    const bool by_portal_page = request.started_by == LoadStarter::page && !portal_origin.empty() &&
                                request.starter_origin == portal_origin;
    if (request.redirect) {
        // Which frame a redirect is for is the engine's word alone: an unknown frame is a
        // frame's, whatever the top-level page is doing meanwhile.
        return request.frame == NavigationFrame::main &&
               (request.started_by == LoadStarter::user ||
                request.started_by == LoadStarter::program || by_portal_page);
    }
    return (by_portal_page || request.started_by == LoadStarter::program) &&
           !shell::links::leaves_window(request.target.scheme());
}

bool allow_navigation(const shell::NavigationRequest& request, const RoutingConfig& config,
                      ExternalOpener& opener) {
    if (route_navigation(request.target, config.sign_in_hosts, config.portal.host) ==
        NavigationRoute::load_in_window) {
        return true;
    }
    if (may_hand_over(request, config.portal.origin)) {
        open_in_default_browser(request.target, opener);
    }
    return false;
}

}  // namespace keluna
