// The script bridge between pages and the shell.
//
// Two scripts run at document start in the top frame of the window's web view, and only
// there: the bridge's own script, in a script world of its own, and the page's entry point,
// in the page's world. Only the bridge's world has the message handler, so a page reaches the
// shell solely through the entry point, and a frame inside the page (which gets neither
// script, and cannot reach a cross-origin top document) not at all.
//
// Whether a request is allowed is judged on the URL that WebKit gives for the web view, never
// on what the page says. While a load that the shell started is under way, that URL already
// names the next document although the old one still runs, so a request is also refused when
// the location that the bridge's own world saw in the sending document is of another origin.
#include <string>

#include "shell/bridge/page_scripts.hpp"
#include "shell/bridge/server.hpp"
#include "shell/gtk/bridge_engine.hpp"
#include "shell/gtk/guard.hpp"
#include "shell/gtk/internal.hpp"

namespace keluna::shell::gtk {
namespace {

constexpr char kStateKey[] = "keluna-bridge";

// The bridge of one web view, owned by its user content manager (which the view keeps for
// its whole life).
struct BridgeState {
    BridgeState(std::weak_ptr<ShellApp> app_, std::string world_)
        : app(std::move(app_)), world(std::move(world_)) {}
    BridgeState(const BridgeState&) = delete;
    BridgeState& operator=(const BridgeState&) = delete;
    ~BridgeState() { drop_listeners(); }

    void drop_listeners() {
        if (auto live = app.lock()) {
            listeners.clear(live->events());
        }
    }

    std::weak_ptr<ShellApp> app;
    std::string world;
    bridge::PageListeners listeners;
    bool watching_view = false;
};

BridgeState* state_of(gpointer content) {
    return static_cast<BridgeState*>(g_object_get_data(G_OBJECT(content), kStateKey));
}

// A page's listeners end with its document.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer content) {
    if (event != WEBKIT_LOAD_COMMITTED) {
        return;
    }
    guarded("ending a page's listeners", [&] {
        if (BridgeState* state = state_of(content)) {
            state->drop_listeners();
        }
    });
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                               gpointer content) {
    guarded("ending a page's listeners", [&] {
        if (BridgeState* state = state_of(content)) {
            state->drop_listeners();
        }
    });
}

// The handlers go when the content manager goes, and with it the state they reach.
void watch_view(BridgeState& state, WebKitWebView* view, WebKitUserContentManager* content) {
    if (state.watching_view) {
        return;
    }
    state.watching_view = true;
    g_signal_connect_object(view, "load-changed", G_CALLBACK(on_load_changed), content,
                            G_CONNECT_DEFAULT);
    g_signal_connect_object(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                            content, G_CONNECT_DEFAULT);
}

std::shared_ptr<WindowRecord> record_of(ShellApp& app, WebKitUserContentManager* content) {
    for (const auto& record : app.window_records()) {
        if (record->view &&
            webkit_web_view_get_user_content_manager(record->view.get()) == content) {
            return record;
        }
    }
    return nullptr;
}

Result<std::string> handle(BridgeState& state, WebKitUserContentManager* content, JSCValue* value) {
    auto app = state.app.lock();
    if (!app) {
        return Error{"the application has ended"};
    }
    auto record = record_of(*app, content);
    if (!record) {
        return Error{"the window has been closed"};
    }
    if (!jsc_value_is_string(value)) {
        return Error{"the shell could not read the request: it is not text"};
    }
    g_autofree char* text = jsc_value_to_string(value);
    WebKitWebView* view = record->view.get();
    watch_view(state, view, content);

    // The document's URL as WebKit knows it for the view: what the permission is judged on.
    const char* uri = webkit_web_view_get_uri(view);
    const bridge::EngineSender sender{uri != nullptr ? uri : "", record->label, record->label};
    GtkEngine engine(*app, record, state.world);
    bridge::Services services{app->settings(), app->package_info(), app->events(), state.listeners,
                              engine};
    return bridge::answer(services, sender, text != nullptr ? text : "");
}

gboolean on_message(WebKitUserContentManager* content, JSCValue* value,
                    WebKitScriptMessageReply* reply, gpointer state_pointer) {
    auto* state = static_cast<BridgeState*>(state_pointer);
    // Whatever escapes serving still ends as a rejection, so that the page's promise settles.
    const Result<std::string> answer =
        guarded("serving a bridge request",
                Result<std::string>(Error{"the shell failed to serve the request"}),
                [&] { return handle(*state, content, value); });
    guarded("answering a bridge request", [&] {
        if (!answer) {
            webkit_script_message_reply_return_error_message(reply, answer.error().message.c_str());
            return;
        }
        g_autoptr(JSCValue) text =
            jsc_value_new_string(jsc_value_get_context(value), answer.value().c_str());
        webkit_script_message_reply_return_value(reply, text);
    });
    return TRUE;
}

}  // namespace

void attach_bridge(ShellApp& app, WindowRecord& record, WebKitUserContentManager* content) {
    // A world of the view's own: nothing of it is shared with another window's pages.
    auto* state =
        new BridgeState(app.weak_from_this(), "keluna-bridge-" + record.label + "-" +
                                                  std::to_string(app.next_bridge_world()));
    g_object_set_data_full(G_OBJECT(content), kStateKey, state,
                           [](gpointer data) { delete static_cast<BridgeState*>(data); });

    const std::string signal =
        std::string("script-message-with-reply-received::") + bridge::kBridgeHandlerName;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), state);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            content, bridge::kBridgeHandlerName, state->world.c_str())) {
        g_warning("the script bridge's message handler could not be registered");
    }
    add_page_script(content, std::string(bridge::bridge_world_script()), true,
                    state->world.c_str());
    add_page_script(content, bridge::page_entry_script(), true, nullptr);
}

}  // namespace keluna::shell::gtk
