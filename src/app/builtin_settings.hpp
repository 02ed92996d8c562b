// The built-in settings: one immutable record compiled into the program, the single source of
// its configuration. CMake generates its definition from cache variables (see
// builtin_settings.cpp.in), so a test build of the same sources differs only in this record.
#pragma once

#include <span>
#include <string_view>

namespace keluna {

struct BuiltinSettings {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;
    std::string_view package_name;
    std::string_view description;
    // What the About dialog shows besides the name and version.
    std::string_view website;
    std::string_view copyright;
    std::string_view license;
    // What the window shows: an absolute URL, or (in a misconfigured build) a local folder.
    std::string_view portal_url;
    std::span<const std::string_view> deep_link_schemes;
    // The system's default-handler launcher, by absolute path, and the arguments that go
    // before the URL.
    std::string_view launcher;
    std::span<const std::string_view> launcher_arguments;
    // Identity services whose sign-in pages open in the default browser.
    std::string_view google_sign_in_host;  // matches itself and its subdomains
    std::string_view apple_sign_in_host;   // matches itself only
    // Test builds only: a stand-in camera and microphone (see shell::Settings).
    bool mock_capture_devices;
};

[[nodiscard]] const BuiltinSettings& builtin_settings() noexcept;

// How fatal reports name a setting: "<source>: <key> ...".
inline constexpr std::string_view kSettingsSource = "built-in settings";
inline constexpr std::string_view kPortalUrlKey = "KELUNA_PORTAL_URL";

}  // namespace keluna
