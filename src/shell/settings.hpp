// The shell's settings object and package information, built once at start-up from the
// program's built-in settings and read-only afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "shell/bridge/permissions.hpp"
#include "shell/text/semver.hpp"
#include "url/url.hpp"

namespace keluna::shell {

// Where a window's content comes from: a remote address, a local folder of web content, or
// nothing at all.
struct LocalFolder {
    std::string path;
};
using ContentLocation = std::variant<std::monostate, url::Url, LocalFolder>;

struct PackageInfo {
    std::string name;
    text::SemVer version;
    std::string package_name;
    std::string authors;
    std::string description;
    std::string website;
    std::string copyright;
    std::string license;  // the licence's text
};

struct DeepLinkSettings {
    std::vector<std::string> desktop_schemes;
};

// 32 × 32 pixels, 8-bit RGBA, row by row.
using WindowIcon = std::span<const std::uint8_t, 32 * 32 * 4>;

struct Settings {
    std::string product_name;
    std::string identifier;
    ContentLocation portal_url;   // what the window shows: the portal
    ContentLocation dev_address;  // read only by development tools
    DeepLinkSettings deep_link;
    std::optional<std::string> content_security_policy;
    // When off, pages reach the shell only through the script bridge's entry point.
    bool global_script_interface = false;
    bridge::PermissionTable permissions;
    std::optional<WindowIcon> default_window_icon;
};

}  // namespace keluna::shell
