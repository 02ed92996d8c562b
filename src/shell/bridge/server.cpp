#include "shell/bridge/server.hpp"

#include <optional>

#include "shell/app.hpp"
#include "shell/bridge/catalogue.hpp"
#include "shell/bridge/decision.hpp"

namespace keluna::shell::bridge {
namespace {

using Json = nlohmann::json;

// What serving needs besides the services: who asked, from which document.
struct Call {
    Services& services;
    const EngineSender& sender;
    const std::string& document;
    std::string_view action;
    Arguments args;
};

Result<Json> add_listener(Call& call, std::optional<std::string> target) {
    auto event = call.args.string("event");
    if (!event) {
        return event.error();
    }
    Engine& engine = call.services.engine;
    auto id = call.services.listeners.add(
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
    if (Status removed = call.services.listeners.remove(call.services.bus, id.value()); !removed) {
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
    // The shell's own events come from the shell: a page must not pose as the system.
    if (event.value() == kDeepLinkEvent) {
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

Result<Json> serve_application(Call& call) {
    const std::string_view action = call.action;
    if (action == "name") {
        return Json(call.services.package.name);
    }
    if (action == "version") {
        return Json(call.services.package.version.to_string());
    }
    if (action == "identifier") {
        return Json(call.services.settings.identifier);
    }
    if (action == "bundle_type") {
        return Json(std::string(kBundleType));
    }
    if (action == "shell_version") {
        return Json(std::string(kShellVersion));
    }
    if (action == "supports_multiple_windows") {
        return Json(false);
    }
    if (action == "add_listener") {
        return add_listener(call, std::nullopt);
    }
    if (action == "remove_listener") {
        return remove_listener(call);
    }
    return Error{"unknown application request"};
}

Result<Json> serve_events(Call& call) {
    const std::string_view action = call.action;
    if (action == "listen") {
        // The page hears emissions to all and those addressed to its own window.
        return add_listener(call, std::string(call.sender.window_label));
    }
    if (action == "unlisten") {
        return remove_listener(call);
    }
    if (action == "emit") {
        return emit(call, false);
    }
    if (action == "emit_to") {
        return emit(call, true);
    }
    return Error{"unknown events request"};
}

Result<Json> resolve_directory(Call& call) {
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

Result<Json> serve_paths(Call& call) {
    const std::string_view action = call.action;
    if (action == "resolve_directory") {
        return resolve_directory(call);
    }
    if (action == "resolve" || action == "join") {
        auto parts = call.args.strings("paths");
        if (!parts) {
            return parts.error();
        }
        if (action == "join") {
            return Json(paths::join(parts.value()));
        }
        auto current = call.services.engine.current_directory();
        if (!current) {
            return current.error();
        }
        return Json(paths::resolve(parts.value(), current.value()));
    }
    auto path = call.args.string("path");
    if (!path) {
        return path.error();
    }
    if (action == "normalise") {
        return Json(paths::normalise(path.value()));
    }
    if (action == "dirname") {
        return Json(paths::dirname(path.value()));
    }
    if (action == "extname") {
        return Json(paths::extname(path.value()));
    }
    if (action == "is_absolute") {
        return Json(paths::is_absolute(path.value()));
    }
    if (action == "basename") {
        auto extension = call.args.optional_string("ext");
        if (!extension) {
            return extension.error();
        }
        return Json(paths::basename(path.value(), extension.value().value_or("")));
    }
    return Error{"unknown paths request"};
}

Result<Json> serve_resources(Call& call) {
    if (call.action != "release") {
        return Error{"unknown resources request"};
    }
    // The resources a page holds are its listeners.
    auto id = call.args.identifier("id");
    if (!id) {
        return id.error();
    }
    if (Status removed = call.services.listeners.remove(call.services.bus, id.value()); !removed) {
        return Error{"this page holds no resource " + std::to_string(id.value())};
    }
    return Json(nullptr);
}

// Whether this shell serves the request: its family is one the shell provides, and the
// request is one the family's grants cover (the others have no server here).
bool is_provided(const RequestInfo& request) {
    switch (request.family) {
        case Family::application:
        case Family::events:
        case Family::paths:
        case Family::resources:
        case Family::webviews:
        case Family::windows:
            return request.granted;
        case Family::images:
        case Family::menus:
        case Family::tray:
        case Family::links:
        case Family::deep_link:
            return false;
    }
    return false;
}

Result<Json> serve(Call& call, Family family) {
    switch (family) {
        case Family::application:
            return serve_application(call);
        case Family::events:
            return serve_events(call);
        case Family::paths:
            return serve_paths(call);
        case Family::resources:
            return serve_resources(call);
        case Family::webviews:
            return call.services.engine.webview_request(call.action, call.args);
        case Family::windows:
            return call.services.engine.window_request(call.action, call.args);
        default:
            return Error{"no server"};
    }
}

}  // namespace

Result<std::string> answer(Services& services, const EngineSender& sender,
                           std::string_view message_text) {
    auto message = parse_message(message_text);
    if (!message) {
        return Error{"the shell could not read the request: " + message.error().message};
    }
    const std::string& name = message->name;
    const RequestInfo* request = find_request(name);
    if (request == nullptr) {
        return Error{does_not_exist_text(name)};
    }

    const auto page = url::parse(sender.page_url);
    const auto seen = url::parse(message->document_url);
    if (!page || !seen || !same_origin(*page, *seen)) {
        return Error{not_allowed_text(name)};
    }
    Decision decision =
        decide(services.settings, name, Sender{*page, sender.window_label, sender.webview_label});
    if (decision.verdict != Verdict::allowed) {
        return Error{std::move(decision.refusal)};
    }

    if (!is_provided(*request)) {
        return Error{"request \"" + name + "\" is not provided by this shell"};
    }
    Call call{services, sender, message->document, action_of(name), Arguments(message->args)};
    auto value = serve(call, request->family);
    if (!value) {
        return Error{"request \"" + name + "\" failed: " + value.error().message};
    }
    return to_json_text(value.value());
}

}  // namespace keluna::shell::bridge
