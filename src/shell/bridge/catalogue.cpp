#include "shell/bridge/catalogue.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include <nlohmann/json.hpp>

#include "shell/app.hpp"
#include "shell/bridge/images.hpp"
#include "shell/bridge/menus.hpp"
#include "shell/bridge/server.hpp"
#include "shell/bridge/shell_events.hpp"
#include "shell/bridge/tray.hpp"

namespace keluna::shell::bridge {
namespace {

using Json = nlohmann::json;

// ---- Handlers of what the shell serves itself ------------------------------------------------

Result<Json> add_listener(Call& call, std::optional<std::string> target) {
    auto event = call.args.string("event");
    if (!event) {
        return event.error();
    }
    Engine& engine = call.services.engine;
    auto id = call.services.resources.add_listener(
        call.services.bus, call.document, event.value(), std::move(target),
        [&engine](const std::string& document, ListenerId listener, const std::string& name) {
            return engine.delivery(document, listener, name);
        });
    if (!id) {
        return id.error();
    }
    return Json(id.value());
}

Result<Json> remove_listener(Call& call) {
    auto id = call.args.identifier("id");
    if (!id) {
        return id.error();
    }
    if (Status removed = call.services.resources.remove_listener(call.services.bus, id.value());
        !removed) {
        return removed.error();
    }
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
        auto label = call.args.string("target");
        if (!label) {
            return label.error();
        }
        target = std::move(label.value());
    }
    auto event = call.args.string("event");
    if (!event) {
        return event.error();
    }
    if (!is_valid_event_name(event.value())) {
        return Error{"invalid event name \"" + event.value() + "\""};
    }
    // The shell's own events come from the shell: a page must not pose as the system or as
    // the user.
    if (is_shell_event(event.value())) {
        return Error{"event \"" + event.value() + "\" is emitted only by the shell"};
    }
    const std::string payload = payload_text(call.args);
    if (payload.size() > kMaxEventPayloadBytes) {
        return Error{"the payload is longer than " + std::to_string(kMaxEventPayloadBytes) +
                     " bytes of JSON text"};
    }
    if (target) {
        call.services.bus.emit_to(*target, event.value(), payload);
    } else {
        call.services.bus.emit(event.value(), payload);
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
    auto name = call.args.string("directory");
    if (!name) {
        return name.error();
    }
    auto below = call.args.optional_string("path");
    if (!below) {
        return below.error();
    }
    const auto directory = paths::well_known_directory(name.value());
    if (!directory) {
        return Error{"\"" + name.value() + "\" is not a known directory (known: " +
                     std::string(paths::well_known_directory_names()) + ")"};
    }
    auto base = call.services.engine.base_directory(directory->base);
    if (!base) {
        return base.error();
    }
    std::vector<std::string> parts{std::move(base.value())};
    if (directory->application_folder) {
        parts.push_back(call.services.settings.identifier);
        parts.emplace_back(directory->below);
    }
    if (below.value()) {
        parts.push_back(std::move(*below.value()));
    }
    return Json(paths::join(parts));
}

Result<Json> paths_resolve(Call& call) {
    auto parts = call.args.strings("paths");
    if (!parts) {
        return parts.error();
    }
    auto current = call.services.engine.current_directory();
    if (!current) {
        return current.error();
    }
    return Json(paths::resolve(parts.value(), current.value()));
}

Result<Json> paths_join(Call& call) {
    auto parts = call.args.strings("paths");
    if (!parts) {
        return parts.error();
    }
    return Json(paths::join(parts.value()));
}

// A paths.* request on the one path in its "path" argument.
template <auto Operation>
Result<Json> on_path(Call& call) {
    auto path = call.args.string("path");
    if (!path) {
        return path.error();
    }
    return Json(Operation(path.value()));
}

Result<Json> paths_basename(Call& call) {
    auto path = call.args.string("path");
    if (!path) {
        return path.error();
    }
    auto extension = call.args.optional_string("ext");
    if (!extension) {
        return extension.error();
    }
    return Json(paths::basename(path.value(), extension.value().value_or("")));
}

Result<Json> resources_release(Call& call) {
    auto id = call.args.identifier("id");
    if (!id) {
        return id.error();
    }
    if (Status released = call.services.resources.release(call.services.bus, id.value());
        !released) {
        return released.error();
    }
    return Json(nullptr);
}

// A request that only the backend can answer: the engine's member for it.
template <Engine::Request Member>
Result<Json> by_engine(Call& call) {
    return (call.services.engine.*Member)(call.args);
}

// ---- The table -------------------------------------------------------------------------------

constexpr bool kGranted = true;
constexpr bool kNotGranted = false;

consteval auto make_catalogue() {
    using enum Family;
    using enum PageRole;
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
        {"images.from_bytes", images, kGranted, images::from_bytes},
        {"images.from_path", images, kGranted, images::from_path},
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
        {"webviews.list", webviews, kGranted, by_engine<&Engine::webview_list>},
        {"webviews.position", webviews, kGranted, by_engine<&Engine::webview_position>},
        {"webviews.size", webviews, kGranted, by_engine<&Engine::webview_size>},
        {"webviews.toggle_devtools", webviews, kGranted, by_engine<&Engine::toggle_devtools>},
        {"webviews.create", webviews, kNotGranted},
        {"webviews.navigate", webviews, kNotGranted},
        {"webviews.close", webviews, kNotGranted},

        // Windows: reads, and the maximisation toggle behind a double-click on a drag region.
        {"windows.list", windows, kGranted, by_engine<&Engine::window_list>},
        {"windows.scale_factor", windows, kGranted, by_engine<&Engine::scale_factor>},
        {"windows.inner_position", windows, kGranted, by_engine<&Engine::inner_position>},
        {"windows.outer_position", windows, kGranted, by_engine<&Engine::outer_position>},
        {"windows.inner_size", windows, kGranted, by_engine<&Engine::inner_size>},
        {"windows.outer_size", windows, kGranted, by_engine<&Engine::outer_size>},
        {"windows.title", windows, kGranted, by_engine<&Engine::title>},
        {"windows.theme", windows, kGranted, by_engine<&Engine::theme>},
        {"windows.is_fullscreen", windows, kGranted, by_engine<&Engine::is_fullscreen>},
        {"windows.is_minimised", windows, kGranted, by_engine<&Engine::is_minimised>},
        {"windows.is_maximised", windows, kGranted, by_engine<&Engine::is_maximised>},
        {"windows.is_focused", windows, kGranted, by_engine<&Engine::is_focused>},
        {"windows.is_decorated", windows, kGranted, by_engine<&Engine::is_decorated>},
        {"windows.is_resizable", windows, kGranted, by_engine<&Engine::is_resizable>},
        {"windows.is_maximisable", windows, kGranted, by_engine<&Engine::is_maximisable>},
        {"windows.is_minimisable", windows, kGranted, by_engine<&Engine::is_minimisable>},
        {"windows.is_closable", windows, kGranted, by_engine<&Engine::is_closable>},
        {"windows.is_visible", windows, kGranted, by_engine<&Engine::is_visible>},
        {"windows.is_enabled", windows, kGranted, by_engine<&Engine::is_enabled>},
        {"windows.is_always_on_top", windows, kGranted, by_engine<&Engine::is_always_on_top>},
        {"windows.current_monitor", windows, kGranted, by_engine<&Engine::current_monitor>},
        {"windows.primary_monitor", windows, kGranted, by_engine<&Engine::primary_monitor>},
        {"windows.monitor_from_point", windows, kGranted, by_engine<&Engine::monitor_from_point>},
        {"windows.available_monitors", windows, kGranted, by_engine<&Engine::available_monitors>},
        {"windows.cursor_position", windows, kGranted, by_engine<&Engine::cursor_position>},
        {"windows.activity_name", windows, kGranted, by_engine<&Engine::activity_name>},
        {"windows.scene_identifier", windows, kGranted, by_engine<&Engine::scene_identifier>},
        {"windows.toggle_maximise", windows, kGranted, by_engine<&Engine::toggle_maximise>},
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
