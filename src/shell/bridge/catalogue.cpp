#include "shell/bridge/catalogue.hpp"

#include <algorithm>
#include <array>

namespace keluna::shell::bridge {
namespace {

using enum Family;

constexpr bool kGranted = true;
constexpr bool kNotGranted = false;

constexpr std::array kCatalogue = std::to_array<RequestInfo>({
    // The application: what it is, and listeners that hear an event whatever its target.
    {"application.name", application, kGranted},
    {"application.version", application, kGranted},
    {"application.identifier", application, kGranted},
    {"application.bundle_type", application, kGranted},
    {"application.shell_version", application, kGranted},
    {"application.supports_multiple_windows", application, kGranted},
    {"application.add_listener", application, kGranted},
    {"application.remove_listener", application, kGranted},
    {"application.show", application, kNotGranted},
    {"application.hide", application, kNotGranted},

    // Events on the shell's event bus.
    {"events.listen", events, kGranted},
    {"events.unlisten", events, kGranted},
    {"events.emit", events, kGranted},
    {"events.emit_to", events, kGranted},

    // Images.
    {"images.from_rgba", images, kGranted},
    {"images.from_bytes", images, kGranted},
    {"images.from_path", images, kGranted},
    {"images.rgba", images, kGranted},
    {"images.size", images, kGranted},

    // Menus and their items.
    {"menus.create", menus, kGranted},
    {"menus.create_default", menus, kGranted},
    {"menus.append", menus, kGranted},
    {"menus.prepend", menus, kGranted},
    {"menus.insert", menus, kGranted},
    {"menus.remove", menus, kGranted},
    {"menus.remove_at", menus, kGranted},
    {"menus.items", menus, kGranted},
    {"menus.get", menus, kGranted},
    {"menus.popup", menus, kGranted},
    {"menus.set_as_application_menu", menus, kGranted},
    {"menus.set_as_window_menu", menus, kGranted},
    {"menus.set_window_submenu", menus, kGranted},
    {"menus.set_help_submenu", menus, kGranted},
    {"menus.text", menus, kGranted},
    {"menus.set_text", menus, kGranted},
    {"menus.is_enabled", menus, kGranted},
    {"menus.set_enabled", menus, kGranted},
    {"menus.is_checked", menus, kGranted},
    {"menus.set_checked", menus, kGranted},
    {"menus.set_icon", menus, kGranted},
    {"menus.set_accelerator", menus, kGranted},

    // Paths: well-known directories and operations on path text.
    {"paths.resolve_directory", paths, kGranted},
    {"paths.resolve", paths, kGranted},
    {"paths.normalise", paths, kGranted},
    {"paths.join", paths, kGranted},
    {"paths.dirname", paths, kGranted},
    {"paths.extname", paths, kGranted},
    {"paths.basename", paths, kGranted},
    {"paths.is_absolute", paths, kGranted},

    // Resources the page holds in the shell.
    {"resources.release", resources, kGranted},

    // Tray icons.
    {"tray.create", tray, kGranted},
    {"tray.get", tray, kGranted},
    {"tray.remove", tray, kGranted},
    {"tray.set_icon", tray, kGranted},
    {"tray.set_template_icon", tray, kGranted},
    {"tray.set_icon_as_template", tray, kGranted},
    {"tray.set_menu", tray, kGranted},
    {"tray.set_title", tray, kGranted},
    {"tray.set_tooltip", tray, kGranted},
    {"tray.set_visible", tray, kGranted},
    {"tray.set_temp_dir_path", tray, kGranted},
    {"tray.set_menu_on_left_click", tray, kGranted},

    // Web views.
    {"webviews.list", webviews, kGranted},
    {"webviews.position", webviews, kGranted},
    {"webviews.size", webviews, kGranted},
    {"webviews.toggle_devtools", webviews, kGranted},
    {"webviews.create", webviews, kNotGranted},
    {"webviews.navigate", webviews, kNotGranted},
    {"webviews.close", webviews, kNotGranted},

    // Windows: reads, and the maximisation toggle behind a double-click on a drag region.
    {"windows.list", windows, kGranted},
    {"windows.scale_factor", windows, kGranted},
    {"windows.inner_position", windows, kGranted},
    {"windows.outer_position", windows, kGranted},
    {"windows.inner_size", windows, kGranted},
    {"windows.outer_size", windows, kGranted},
    {"windows.title", windows, kGranted},
    {"windows.theme", windows, kGranted},
    {"windows.is_fullscreen", windows, kGranted},
    {"windows.is_minimised", windows, kGranted},
    {"windows.is_maximised", windows, kGranted},
    {"windows.is_focused", windows, kGranted},
    {"windows.is_decorated", windows, kGranted},
    {"windows.is_resizable", windows, kGranted},
    {"windows.is_maximisable", windows, kGranted},
    {"windows.is_minimisable", windows, kGranted},
    {"windows.is_closable", windows, kGranted},
    {"windows.is_visible", windows, kGranted},
    {"windows.is_enabled", windows, kGranted},
    {"windows.is_always_on_top", windows, kGranted},
    {"windows.current_monitor", windows, kGranted},
    {"windows.primary_monitor", windows, kGranted},
    {"windows.monitor_from_point", windows, kGranted},
    {"windows.available_monitors", windows, kGranted},
    {"windows.cursor_position", windows, kGranted},
    {"windows.activity_name", windows, kGranted},
    {"windows.scene_identifier", windows, kGranted},
    {"windows.toggle_maximise", windows, kGranted},
    {"windows.create", windows, kNotGranted},
    {"windows.close", windows, kNotGranted},
    {"windows.show", windows, kNotGranted},
    {"windows.hide", windows, kNotGranted},
    {"windows.set_position", windows, kNotGranted},
    {"windows.set_size", windows, kNotGranted},
    {"windows.set_focus", windows, kNotGranted},
    {"windows.set_title", windows, kNotGranted},
    {"windows.minimise", windows, kNotGranted},
    {"windows.maximise", windows, kNotGranted},
    {"windows.unmaximise", windows, kNotGranted},
    {"windows.set_fullscreen", windows, kNotGranted},

    // The link-opening facility.
    {"links.open_url", links, kNotGranted},
    {"links.open_path", links, kNotGranted},
    {"links.reveal_item", links, kNotGranted},

    // The deep link facility.
    {"deep_link.current", deep_link, kNotGranted},
    {"deep_link.register", deep_link, kNotGranted},
    {"deep_link.unregister", deep_link, kNotGranted},
    {"deep_link.is_registered", deep_link, kNotGranted},
});

}  // namespace

std::span<const RequestInfo> request_catalogue() noexcept {
    return kCatalogue;
}

const RequestInfo* find_request(std::string_view name) noexcept {
    const auto* found = std::find_if(kCatalogue.begin(), kCatalogue.end(),
                                     [name](const RequestInfo& info) { return info.name == name; });
    return found == kCatalogue.end() ? nullptr : found;
}

std::string_view family_name(Family family) noexcept {
    switch (family) {
        case application:
            return "application";
        case events:
            return "events";
        case images:
            return "images";
        case menus:
            return "menus";
        case paths:
            return "paths";
        case resources:
            return "resources";
        case tray:
            return "tray";
        case webviews:
            return "webviews";
        case windows:
            return "windows";
        case links:
            return "links";
        case deep_link:
            return "deep_link";
    }
    return {};
}

std::string_view action_of(std::string_view request) noexcept {
    const std::size_t dot = request.find('.');
    return dot == std::string_view::npos ? std::string_view{} : request.substr(dot + 1);
}

}  // namespace keluna::shell::bridge
