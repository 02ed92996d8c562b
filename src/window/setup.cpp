#include "window/setup.hpp"

#include <string>

#include "app/builtin_settings.hpp"
#include "routing/new_window.hpp"
#include "shell/text/fatal.hpp"
#include "signin/deep_link.hpp"
#include "window/bootstrap_script.hpp"

namespace keluna {

shell::Status set_up_main_window(shell::AppHandle app, const RoutingConfig& routing) {
    const auto* portal_url = std::get_if<url::Url>(&app->settings().portal_url);
    if (portal_url == nullptr) {
        shell::text::fatal(std::string(kSettingsSource) + ": " + std::string(kPortalUrlKey) +
                           " must be the portal URL");
    }
    // One copy becomes the start address; the other gives the home host and goes to the
    // sign-in return.
    url::Url start_address = *portal_url;
    url::Url portal = *portal_url;

    shell::WindowDescription window(std::string(shell::kMainWindowLabel), std::move(start_address));
    window.title = app->settings().product_name;
    window.page_scripts.push_back(
        {page_bootstrap_script(app->package_info().version.to_string(), portal), true});
    window.inner_size = shell::LogicalSize{1280, 840};
    window.min_inner_size = shell::LogicalSize{900, 600};
    // One opener for the window: its queue orders and paces every launch the window asks for.
    auto opener = std::make_shared<ExternalOpener>(routing.launcher, app->processes());
    RoutingConfig bound = routing;
    bound.portal = portal_site_of(portal);
    window.navigation_hook = [bound = std::move(bound),
                              opener](const shell::NavigationRequest& request) {
        return allow_navigation(request, bound, *opener);
    };
    window.new_window_hook = [opener](url::Url target) {
        return handle_new_window(std::move(target), *opener);
    };

    auto built = app->build_window(std::move(window));
    if (!built) {
        return built.error();
    }
    built.value().reset();

    auto deep_links = app->deep_links();
    if (!deep_links) {
        shell::text::fatal(deep_links.error().message);
    }
    // The application's scheme: the first of the deep link facility's schemes. The decision
    // owns copies of its two values and nothing else.
    const auto& schemes = app->settings().deep_link.desktop_schemes;
    auto subscribed = deep_links.value()->on_open_url(
        [portal = std::move(portal), scheme = schemes.empty() ? std::string() : schemes.front()](
            std::string_view payload) { return handle_deep_link_event(portal, scheme, payload); });
    if (!subscribed) {
        shell::text::fatal(subscribed.error().message);
    }
    return {};
}

}  // namespace keluna
