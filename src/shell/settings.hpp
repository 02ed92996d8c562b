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
    // Part of the package information; the Debian package takes its name from the build, so
    // the running shell shows neither.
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

// The link-opening facility's settings: the protocols ("https:") of links aimed at a new
// window that its page script sends to one. The program gives them from its table of schemes.
struct LinkOpenerSettings {
    std::vector<std::string> new_window_protocols;
};

// 32 × 32 pixels, 8-bit RGBA, row by row.
using WindowIcon = std::span<const std::uint8_t, 32 * 32 * 4>;

struct Settings {
    std::string product_name;
    std::string identifier;
    ContentLocation portal_url;  // what the window shows: the portal
    // The address development tools run the shell on. Part of the settings model, which the
    // build checks; the running shell never reads it.
    ContentLocation dev_address;
    DeepLinkSettings deep_link;
    LinkOpenerSettings link_opener;
    // Part of the settings model: none is set. The backend refuses to build an application
    // with one, since it would not apply it.
    std::optional<std::string> content_security_policy;
    // Part of the settings model: pages reach the shell only through the script bridge's entry
    // point. This shell has no global script interface to turn on; the backend refuses to
    // build an application that asks for one.
    bool global_script_interface = false;
    bridge::PermissionTable permissions;
    std::optional<WindowIcon> default_window_icon;
    // Test builds only: the engine offers a stand-in camera and microphone, so that a page's
    // request for them reaches the shell on a machine without any.
    bool mock_capture_devices = false;
};

}  // namespace keluna::shell
