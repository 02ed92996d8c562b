#include "app/context.hpp"

#include <string>

#include "app/default_window_icon.hpp"
#include "shell/bridge/permission_table.hpp"
#include "shell/links/schemes.hpp"

namespace keluna {

shell::Result<shell::ContentLocation> parse_content_location(std::string_view key,
                                                             std::string_view value) {
    if (value.empty()) {
        return shell::ContentLocation{};
    }
    if (value.front() == '/' || value.starts_with("./") || value.starts_with("../") ||
        value == "." || value == "..") {
        return shell::ContentLocation{shell::LocalFolder{std::string(value)}};
    }
    if (auto parsed = url::parse(value)) {
        return shell::ContentLocation{std::move(*parsed)};
    }
    return shell::Error{std::string(kSettingsSource) + ": " + std::string(key) + ": \"" +
                        std::string(value) + "\" is not an absolute URL"};
}

shell::Result<shell::Context> make_context(const BuiltinSettings& builtin) {
    // The development address is the portal URL, parsed again for the development tools: both
    // must be sound before anything is shown.
    auto portal_url = parse_content_location(kPortalUrlKey, builtin.portal_url);
    if (!portal_url) {
        return portal_url.error();
    }
    auto dev_address = parse_content_location(kPortalUrlKey, builtin.portal_url);
    if (!dev_address) {
        return dev_address.error();
    }
    auto version = shell::text::SemVer::parse(builtin.version);
    if (!version) {
        return shell::Error{std::string(kSettingsSource) + ": version \"" +
                            std::string(builtin.version) + "\" is not a semantic version"};
    }

    shell::Context context;
    shell::Settings& settings = context.settings;
    settings.product_name = builtin.product_name;
    settings.identifier = builtin.identifier;
    settings.portal_url = std::move(portal_url.value());
    settings.dev_address = std::move(dev_address.value());
    for (std::string_view scheme : builtin.deep_link_schemes) {
        settings.deep_link.desktop_schemes.emplace_back(scheme);
    }
    settings.link_opener.new_window_protocols = shell::links::new_window_link_protocols();
    settings.global_script_interface = false;
    settings.permissions = shell::bridge::default_permission_table();
    settings.default_window_icon = default_window_icon_rgba();
    settings.mock_capture_devices = builtin.mock_capture_devices;

    shell::PackageInfo& package = context.package_info;
    package.name = builtin.product_name;
    package.version = std::move(*version);
    package.package_name = builtin.package_name;
    package.description = builtin.description;
    package.website = builtin.website;
    package.copyright = builtin.copyright;
    package.license = builtin.license;
    return context;
}

RoutingConfig make_routing_config(const BuiltinSettings& builtin) {
    RoutingConfig config;
    config.sign_in_hosts = {std::string(builtin.google_sign_in_host),
                            std::string(builtin.apple_sign_in_host)};
    config.launcher.program = builtin.launcher;
    config.launcher.arguments.assign(builtin.launcher_arguments.begin(),
                                     builtin.launcher_arguments.end());
    return config;
}

}  // namespace keluna
