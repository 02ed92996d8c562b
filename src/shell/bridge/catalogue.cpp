#include "shell/bridge/catalogue.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include <nlohmann/json.hpp>

#include "shell/app.hpp"
#include "shell/bridge/call.hpp"
#include "shell/bridge/engine.hpp"
#include "shell/bridge/images.hpp"
#include "shell/bridge/menus/requests.hpp"
#include "shell/bridge/paths.hpp"
#include "shell/bridge/resources.hpp"
#include "shell/bridge/shell_events.hpp"
#include "shell/bridge/tray.hpp"
#include "shell/bridge/version.hpp"

namespace keluna::shell::bridge {
namespace {

using Json = nlohmann::json;

// How the application is packaged on this system, which application.bundle_type answers.
#if defined(__APPLE__)
constexpr std::string_view kBundleType = "app";
#else
constexpr std::string_view kBundleType = "deb";
#endif

// ---- Handlers of what the shell serves itself ------------------------------------------------

Result<Json> add_listener(Call& call, std::optional<std::string> target) {
    KELUNA_TRY(const std::string event, call.args.string("event"));
    Engine& engine = call.services.engine;
    KELUNA_TRY(const ListenerId id, call.services.resources.add_listener(
                                        call.services.bus, call.document, event, std::move(target),
                                        [&engine](const std::string& document, ListenerId listener,
                                                  const std::string& name) {
                                            return engine.delivery(document, listener, name);
                                        }));
    return Json(id);
}

Result<Json> remove_listener(Call& call) {
    KELUNA_TRY(const ListenerId id, call.args.identifier("id"));
    KELUNA_RETURN_IF_ERROR(call.services.resources.remove_listener(call.services.bus, id));
    return Json(nullptr);
}

// The payload of an emission: the JSON text of the "payload" argument, null when absent.
std::string payload_text(const Arguments& args) {
    const Json* payload = args.find("payload");
    return payload == nullptr ? std::string("null") : to_json_text(*payload);
}

Result<Json> emit(Call& call, bool to_target) {
    std::optional<std::string> target;
    if (to_target) {
        KELUNA_TRY(target, call.args.string("target"));
    }
    KELUNA_TRY(const std::string event, call.args.string("event"));
    if (!is_valid_event_name(event)) {
        return Error{"invalid event name \"" + event + "\""};
    }
    // The shell's own events come from the shell: a page must not pose as the system or as
    // the user.
    if (is_shell_event(event)) {
        return Error{"event \"" + event + "\" is emitted only by the shell"};
    }
    const std::string payload = payload_text(call.args);
    if (payload.size() > kMaxEventPayloadBytes) {
        return Error{"the payload is longer than " + std::to_string(kMaxEventPayloadBytes) +
                     " bytes of JSON text"};
    }
    if (target) {
        call.services.bus.emit_to(*target, event, payload);
    } else {
        call.services.bus.emit(event, payload);
    }
    return Json(nullptr);
}

Result<Json> application_name(Call& call) {
    return Json(call.services.package.name);
}
Result<Json> application_version(Call& call) {
    return Json(call.services.package.version.to_string());
}
Result<Json> application_identifier(Call& call) {
    return Json(call.services.settings.identifier);
}
Result<Json> application_bundle_type(Call&) {
    return Json(std::string(kBundleType));
}
Result<Json> application_shell_version(Call&) {
    return Json(std::string(kShellVersion));
}
Result<Json> application_supports_multiple_windows(Call&) {
    return Json(false);
}
Result<Json> application_add_listener(Call& call) {
    return add_listener(call, std::nullopt);
}

Result<Json> events_listen(Call& call) {
    // The page hears emissions to all and those addressed to its own window.
    return add_listener(call, std::string(call.sender.window_label));
}
Result<Json> events_emit(Call& call) {
    return emit(call, false);
}
Result<Json> events_emit_to(Call& call) {
    return emit(call, true);
}

Result<Json> paths_resolve_directory(Call& call) {
    KELUNA_TRY(const std::string name, call.args.string("directory"));
    KELUNA_TRY(std::optional<std::string> below, call.args.optional_string("path"));
    const auto directory = paths::well_known_directory(name);
    if (!directory) {
        return Error{"\"" + name + "\" is not a known directory (known: " +
                     std::string(paths::well_known_directory_names()) + ")"};
    }
    KELUNA_TRY(std::string base, call.services.engine.base_directory(directory->base));
    std::vector<std::string> parts{std::move(base)};
    if (directory->application_folder) {
        parts.push_back(call.services.settings.identifier);
        parts.emplace_back(directory->below);
    }
    if (below) {
        parts.push_back(std::move(*below));
    }
    return Json(paths::join(parts));
}

Result<Json> paths_resolve(Call& call) {
    KELUNA_TRY(const std::vector<std::string> parts, call.args.strings("paths"));
    KELUNA_TRY(const std::string current, call.services.engine.current_directory());
    return Json(paths::resolve(parts, current));
}

Result<Json> paths_join(Call& call) {
    KELUNA_TRY(const std::vector<std::string> parts, call.args.strings("paths"));
    return Json(paths::join(parts));
}

// A paths.* request on the one path in its "path" argument.
template <auto Operation>
Result<Json> on_path(Call& call) {
    KELUNA_TRY(const std::string path, call.args.string("path"));
    return Json(Operation(path));
}

Result<Json> paths_basename(Call& call) {
    KELUNA_TRY(const std::string path, call.args.string("path"));
    KELUNA_TRY(const std::optional<std::string> extension, call.args.optional_string("ext"));
    return Json(paths::basename(path, extension.value_or("")));
}

Result<Json> resources_release(Call& call) {
    KELUNA_TRY(const ResourceId id, call.args.identifier("id"));
    KELUNA_RETURN_IF_ERROR(call.services.resources.release(call.services.bus, id));
    return Json(nullptr);
}

// ---- The table -------------------------------------------------------------------------------

constexpr bool kGranted = true;
constexpr bool kNotGranted = false;

// A request that only the backend can answer; every one is granted.
consteval RequestInfo by_engine(std::string_view name, Family family, EngineRequest request) {
    return RequestInfo{name, family, kGranted, nullptr, PageRole::send, request};
}

consteval auto make_catalogue() {
    using enum Family;
    using enum PageRole;
    using enum EngineRequest;
    return std::to_array<RequestInfo>({
        // The application: what it is, and listeners that hear an event whatever its target.
        {"application.name", application, kGranted, application_name},
        {"application.version", application, kGranted, application_version},
        {"application.identifier", application, kGranted, application_identifier},
        {"application.bundle_type", application, kGranted, application_bundle_type},
        {"application.shell_version", application, kGranted, application_shell_version},
        {"application.supports_multiple_windows", application, kGranted,
         application_supports_multiple_windows},
        {"application.add_listener", application, kGranted, application_add_listener,
         adds_listener},
        {"application.remove_listener", application, kGranted, remove_listener, removes_listener},
        {"application.show", application, kNotGranted},
        {"application.hide", application, kNotGranted},

        // Events on the shell's event bus.
        {"events.listen", events, kGranted, events_listen, adds_listener},
        {"events.unlisten", events, kGranted, remove_listener, removes_listener},
        {"events.emit", events, kGranted, events_emit},
        {"events.emit_to", events, kGranted, events_emit_to},

        // Images the page holds.
        {"images.from_rgba", images, kGranted, images::from_rgba},
        {"images.from_bytes", images, kGranted, nullptr, send, std::nullopt, images::from_bytes},
        {"images.from_path", images, kGranted, nullptr, send, std::nullopt, images::from_path},
        {"images.rgba", images, kGranted, images::rgba},
        {"images.size", images, kGranted, images::size},

        // Menus and their items, in pop-ups and in the window's menu bar.
        {"menus.create", menus, kGranted, menus::create},
        {"menus.create_default", menus, kGranted, menus::create_default},
        {"menus.append", menus, kGranted, menus::append},
        {"menus.prepend", menus, kGranted, menus::prepend},
        {"menus.insert", menus, kGranted, menus::insert},
        {"menus.remove", menus, kGranted, menus::remove},
        {"menus.remove_at", menus, kGranted, menus::remove_at},
        {"menus.items", menus, kGranted, menus::items},
        {"menus.get", menus, kGranted, menus::get},
        {"menus.popup", menus, kGranted, menus::popup},
        {"menus.set_as_application_menu", menus, kGranted, menus::set_as_application_menu},
        {"menus.set_as_window_menu", menus, kGranted, menus::set_as_window_menu},
        {"menus.set_window_submenu", menus, kGranted, menus::set_window_submenu},
        {"menus.set_help_submenu", menus, kGranted, menus::set_help_submenu},
        {"menus.text", menus, kGranted, menus::text},
        {"menus.set_text", menus, kGranted, menus::set_text},
        {"menus.is_enabled", menus, kGranted, menus::is_enabled},
        {"menus.set_enabled", menus, kGranted, menus::set_enabled},
        {"menus.is_checked", menus, kGranted, menus::is_checked},
        {"menus.set_checked", menus, kGranted, menus::set_checked},
        {"menus.set_icon", menus, kGranted, menus::set_icon},
        {"menus.set_accelerator", menus, kGranted, menus::set_accelerator},

        // Paths: well-known directories and operations on path text.
        {"paths.resolve_directory", paths, kGranted, paths_resolve_directory},
        {"paths.resolve", paths, kGranted, paths_resolve},
        {"paths.normalise", paths, kGranted, on_path<paths::normalise>},
        {"paths.join", paths, kGranted, paths_join},
        {"paths.dirname", paths, kGranted, on_path<paths::dirname>},
        {"paths.extname", paths, kGranted, on_path<paths::extname>},
        {"paths.basename", paths, kGranted, paths_basename},
        {"paths.is_absolute", paths, kGranted, on_path<paths::is_absolute>},

        // Resources the page holds in the shell.
        {"resources.release", resources, kGranted, resources_release, removes_listener},

        // Tray icons on the desktop's panel.
        {"tray.create", tray, kGranted, tray::create},
        {"tray.get", tray, kGranted, tray::get},
        {"tray.remove", tray, kGranted, tray::remove},
        {"tray.set_icon", tray, kGranted, tray::set_icon},
        {"tray.set_template_icon", tray, kGranted, tray::set_template_icon},
        {"tray.set_icon_as_template", tray, kGranted, tray::set_icon_as_template},
        {"tray.set_menu", tray, kGranted, tray::set_menu},
        {"tray.set_title", tray, kGranted, tray::set_title},
        {"tray.set_tooltip", tray, kGranted, tray::set_tooltip},
        {"tray.set_visible", tray, kGranted, tray::set_visible},
        {"tray.set_temp_dir_path", tray, kGranted, tray::set_temp_dir_path},
        {"tray.set_menu_on_left_click", tray, kGranted, tray::set_menu_on_left_click},

        // Web views.
        by_engine("webviews.list", webviews, webview_list),
        by_engine("webviews.position", webviews, webview_position),
        by_engine("webviews.size", webviews, webview_size),
        by_engine("webviews.toggle_devtools", webviews, toggle_devtools),
        {"webviews.create", webviews, kNotGranted},
        {"webviews.navigate", webviews, kNotGranted},
        {"webviews.close", webviews, kNotGranted},

        // Windows: reads, and the maximisation toggle behind a double-click on a drag region.
        by_engine("windows.list", windows, window_list),
        by_engine("windows.scale_factor", windows, scale_factor),
        by_engine("windows.inner_position", windows, inner_position),
        by_engine("windows.outer_position", windows, outer_position),
        by_engine("windows.inner_size", windows, inner_size),
        by_engine("windows.outer_size", windows, outer_size),
        by_engine("windows.title", windows, title),
        by_engine("windows.theme", windows, theme),
        by_engine("windows.is_fullscreen", windows, is_fullscreen),
        by_engine("windows.is_minimised", windows, is_minimised),
        by_engine("windows.is_maximised", windows, is_maximised),
        by_engine("windows.is_focused", windows, is_focused),
        by_engine("windows.is_decorated", windows, is_decorated),
        by_engine("windows.is_resizable", windows, is_resizable),
        by_engine("windows.is_maximisable", windows, is_maximisable),
        by_engine("windows.is_minimisable", windows, is_minimisable),
        by_engine("windows.is_closable", windows, is_closable),
        by_engine("windows.is_visible", windows, is_visible),
        by_engine("windows.is_enabled", windows, is_enabled),
        by_engine("windows.is_always_on_top", windows, is_always_on_top),
        by_engine("windows.current_monitor", windows, current_monitor),
        by_engine("windows.primary_monitor", windows, primary_monitor),
        by_engine("windows.monitor_from_point", windows, monitor_from_point),
        by_engine("windows.available_monitors", windows, available_monitors),
        by_engine("windows.cursor_position", windows, cursor_position),
        by_engine("windows.activity_name", windows, activity_name),
        by_engine("windows.scene_identifier", windows, scene_identifier),
        by_engine("windows.toggle_maximise", windows, toggle_maximise),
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
}

constexpr std::array kCatalogue = make_catalogue();

}  // namespace

std::span<const RequestInfo> request_catalogue() noexcept {
    return kCatalogue;
}

const RequestInfo* find_request(std::string_view name) noexcept {
    const auto* found = std::find_if(kCatalogue.begin(), kCatalogue.end(),
                                     [name](const RequestInfo& info) { return info.name == name; });
    return found == kCatalogue.end() ? nullptr : found;
}

std::string_view engine_request_name(EngineRequest request) noexcept {
    const auto* found =
        std::find_if(kCatalogue.begin(), kCatalogue.end(),
                     [request](const RequestInfo& info) { return info.engine == request; });
    return found == kCatalogue.end() ? std::string_view() : found->name;
}

std::string_view family_name(Family family) noexcept {
    using enum Family;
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

std::string request_names_json(PageRole role) {
    Json names = Json::array();
    for (const RequestInfo& request : kCatalogue) {
        if (request.page_role == role) {
            names.push_back(request.name);
        }
    }
    return names.dump();
}

}  // namespace keluna::shell::bridge
