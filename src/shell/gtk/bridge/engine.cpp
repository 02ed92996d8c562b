// The engine of one bridge request: which member answers which request, which window a request
// names, and carrying events into the sender's page.
#include "shell/gtk/bridge/engine.hpp"

#include "shell/gtk/bridge/host.hpp"

namespace keluna::shell::gtk {

// Only picks the member: `args` goes on unread, so each member checks its own arguments, and its
// value or error returns to the caller unchanged.
Result<GtkEngine::Json> GtkEngine::answer(bridge::EngineRequest request, const Arguments& args) {
    using Request = bridge::EngineRequest;
    // There is no default case, so a compiler that checks enum switches can point out a request
    // added to the enum but not here.
    switch (request) {
        case Request::window_list:
            return window_list(args);
        case Request::scale_factor:
            return scale_factor(args);
        case Request::inner_position:
            return inner_position(args);
        case Request::outer_position:
            return outer_position(args);
        case Request::inner_size:
            return inner_size(args);
        case Request::outer_size:
            return outer_size(args);
        case Request::title:
            return title(args);
        case Request::theme:
            return theme(args);
        case Request::is_fullscreen:
            return is_fullscreen(args);
        case Request::is_minimised:
            return is_minimised(args);
        case Request::is_maximised:
            return is_maximised(args);
        case Request::is_focused:
            return is_focused(args);
        case Request::is_decorated:
            return is_decorated(args);
        case Request::is_resizable:
            return is_resizable(args);
        case Request::is_maximisable:
            return is_maximisable(args);
        case Request::is_minimisable:
            return is_minimisable(args);
        case Request::is_closable:
            return is_closable(args);
        case Request::is_visible:
            return is_visible(args);
        case Request::is_enabled:
            return is_enabled(args);
        case Request::is_always_on_top:
            return is_always_on_top(args);
        case Request::current_monitor:
            return current_monitor(args);
        case Request::primary_monitor:
            return primary_monitor(args);
        case Request::monitor_from_point:
            return monitor_from_point(args);
        case Request::available_monitors:
            return available_monitors(args);
        case Request::cursor_position:
            return cursor_position(args);
        case Request::activity_name:
            return activity_name(args);
        case Request::scene_identifier:
            return scene_identifier(args);
        case Request::toggle_maximise:
            return toggle_maximise(args);
        case Request::webview_list:
            return webview_list(args);
        case Request::webview_position:
            return webview_position(args);
        case Request::webview_size:
            return webview_size(args);
        case Request::toggle_devtools:
            return toggle_devtools(args);
    }
    // Reached by a request value that has no case above; it is refused like any other failed
    // request.
    return Error{"the shell has no answer to this request"};
}

// Resolves the window for on_target. A label that cannot be read ends the call at KELUNA_TRY with
// that error, before any window is chosen.
Result<std::shared_ptr<ShellWindow>> GtkEngine::target(const Arguments& args) const {
    KELUNA_TRY(const std::optional<std::string> label, args.optional_string("label"));
    // Only a missing label means the sender's window. An empty string is still a label and is
    // looked up like any other.
    if (!label) {
        return sender_;
    }
    // The result shares ownership, so the window stays alive while the request is served on it.
    if (auto window = host_.windows.find(*label)) {
        return window;
    }
    return Error{"there is no window labelled \"" + *label + "\""};
}

// Makes the handler that carries one event to one listener. It can run long after this engine,
// which serves a single request, is gone, so it captures copies of what it needs and never `this`.
EventHandler GtkEngine::delivery(const std::string& document, bridge::ListenerId id,
                                 const std::string& event) {
    // The weak pointer keeps a registered listener from holding its window alive; once the window
    // has gone, the handler does nothing.
    return [window = std::weak_ptr<ShellWindow>(sender_), world = world_, document, id,
            event](std::string_view payload) {
        const auto live = window.lock();
        if (!live) {
            return;
        }
        // Built anew for each event, from the listener's id, the event's name and this payload.
        const std::string detail = bridge::event_detail(id, event, payload);
        // The keys become the parameters of the function called below, so they must match the
        // names in its body. Passed as values and not pasted into the source, a payload with
        // quotes or line breaks cannot change the script.
        GVariantBuilder arguments;
        g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&arguments, "{sv}", "document",
                              g_variant_new_string(document.c_str()));
        g_variant_builder_add(&arguments, "{sv}", "detail", g_variant_new_string(detail.c_str()));
        // Runs in the bridge's own script world, where the delivering function is called; -1 says
        // that the body ends at its null character. No callback is given, so the handler returns
        // without waiting for the script.
        webkit_web_view_call_async_javascript_function(
            live->view(), "__kelunaBridgeDeliver(document, detail);", -1,
            g_variant_builder_end(&arguments), world.c_str(), nullptr, nullptr, nullptr, nullptr);
    };
}

}  // namespace keluna::shell::gtk
