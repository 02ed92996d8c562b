// The script bridge between pages and the shell.
//
// Two scripts run at document start in the top frame of the window's web view, and only
// there: the bridge's own script, in a script world of its own, and the page's entry point,
// in the page's world. The bridge's script names each document to the shell, with a token
// and its address, through a handler of its world, where no page's script reaches; the entry
// point posts the page's requests, with the token, to a handler of the page's world, the
// engine's own road and as short. Every frame's page can post there too, but a frame inside
// the page never learns the token (it gets neither script, and cannot reach a cross-origin
// top document): only the named document's requests are answered.
//
// Whether a request is allowed is judged on the URL that WebKit gives for the web view, never
// on what the page says. While a load that the shell started is under way, that URL already
// names the next document although the old one still runs, so a request is also refused when
// the address with which the bridge's script named the sending document is of another origin.
#include "shell/gtk/bridge/page_bridge.hpp"

#include "shell/bridge/page_scripts.hpp"
#include "shell/bridge/server.hpp"
#include "shell/gtk/bridge/engine.hpp"
#include "shell/gtk/bridge/host.hpp"
#include "shell/gtk/bridge/presenter.hpp"
#include "shell/gtk/features/page_menus.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/page_scripts.hpp"
#include "shell/text/output.hpp"

namespace keluna::shell::gtk {
namespace {

// What an answer that comes later needs of its message: the reply, and the script context of
// the message's value, in which the answer's value is made.
struct LaterReply {
    LaterReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply(webkit_script_message_reply_ref(reply)),
          context(JSC_CONTEXT(g_object_ref(context))) {}
    // A reply that goes unanswered (its page went first) answers the gone page with nothing.
    ~LaterReply() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }
    LaterReply(const LaterReply&) = delete;
    LaterReply& operator=(const LaterReply&) = delete;

    WebKitScriptMessageReply* reply;
    JSCContext* context;
};

void send(WebKitScriptMessageReply* reply, JSCContext* context, const Result<std::string>& answer) {
    guarded("answering a bridge request", [&] {
        if (!answer) {
            webkit_script_message_reply_return_error_message(reply, answer.error().message.c_str());
            return;
        }
        // The value itself, which the page's promise settles with as it comes.
        g_autoptr(JSCValue) value = jsc_value_new_from_json(context, answer.value().c_str());
        if (value == nullptr) {
            webkit_script_message_reply_return_error_message(
                reply, "the shell's answer could not be read");
            return;
        }
        webkit_script_message_reply_return_value(reply, value);
    });
}

// Whether `posted` is the document's token, in a time that does not tell a frame how much of
// a guess was right.
bool same_token(std::string_view posted, std::string_view token) {
    if (posted.size() != token.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i) {
        difference |= static_cast<unsigned char>(posted[i] ^ token[i]);
    }
    return difference == 0;
}

}  // namespace

PageBridge::PageBridge(BridgeHost& host, const std::string& label,
                       WebKitUserContentManager* content)
    // A world of the view's own: nothing of it is shared with another window's pages.
    : host_(host), world_("keluna-bridge-" + label + "-" + std::to_string(host.next_world++)) {
    const std::string signal =
        std::string("script-message-with-reply-received::") + bridge::kBridgeHandlerName;
    connections_.connect(content, signal.c_str(), G_CALLBACK(&PageBridge::on_message), this);
    const std::string named =
        std::string("script-message-received::") + bridge::kDocumentHandlerName;
    connections_.connect(content, named.c_str(), G_CALLBACK(&PageBridge::on_document), this);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            content, bridge::kBridgeHandlerName, nullptr) ||
        !webkit_user_content_manager_register_script_message_handler(
            content, bridge::kDocumentHandlerName, world_.c_str())) {
        text::write_shell_line("the script bridge's message handlers could not be registered");
    }
    add_page_script(content, std::string(bridge::bridge_world_script()), true, world_.c_str());
    add_page_script(content, bridge::page_entry_script(), true, nullptr);
}

PageBridge::~PageBridge() {
    connections_.disconnect_all();
    drop_resources();
}

void PageBridge::attach(std::weak_ptr<ShellWindow> window, WebKitWebView* view) {
    window_ = std::move(window);
    // What a page made (listeners, images, menus, tray icons) ends with its document, and with
    // its web process.
    connections_.connect(view, "load-changed", G_CALLBACK(&PageBridge::on_load_changed), this);
    connections_.connect(view, "web-process-terminated",
                         G_CALLBACK(&PageBridge::on_web_process_terminated), this);
}

void PageBridge::drop_resources() {
    resources_.clear(host_.events);
    // A pop-up of the page's that still shows offers what is gone.
    if (auto window = window_.lock()) {
        window->page_menus().close_popup();
    }
}

std::optional<Result<std::string>> PageBridge::serve(JSCValue* value, bridge::Reply later) {
    auto window = window_.lock();
    if (!window) {
        return Result<std::string>(Error{"the window has been closed"});
    }
    if (!jsc_value_is_string(value)) {
        return Result<std::string>(Error{"the shell could not read the request: it is not text"});
    }
    g_autofree char* text = jsc_value_to_string(value);
    // "<token>\n<the rest>": only the document the bridge's script named is answered, judged
    // on the address it was named with, whatever else the page writes.
    const std::string_view posted = text != nullptr ? text : "";
    const std::size_t end = posted.find('\n');
    if (document_.empty() || end == std::string_view::npos ||
        !same_token(posted.substr(0, end), document_)) {
        return Result<std::string>(
            Error{"the request did not come from the document the window shows"});
    }
    const std::string_view rest = posted.substr(end + 1);
    std::string message;
    message.reserve(document_.size() + document_url_.size() + rest.size() + 2);
    message.append(document_).append(1, '\n').append(document_url_).append(1, '\n').append(rest);
    // The document's URL as WebKit knows it for the view: what the permission is judged on.
    const char* uri = webkit_web_view_get_uri(window->view());
    const std::string_view page_url = uri != nullptr ? uri : "";
    if (page_url != page_uri_) {
        page_uri_ = std::string(page_url);
        page_ = url::parse(page_url);
    }
    const bridge::EngineSender sender{page_url, window->label(), window->label(),
                                      page_ ? &*page_ : nullptr};
    GtkEngine engine(host_, window, world_);
    WindowPresenter presenter(host_, window);
    bridge::Services services{host_.settings, host_.package, host_.events,
                              resources_,     engine,        &presenter};
    return bridge::answer(services, sender, message, std::move(later));
}

void PageBridge::on_document(WebKitUserContentManager*, JSCValue* value, gpointer self) {
    guarded("naming a page's document", [&] {
        if (!jsc_value_is_string(value)) {
            return;
        }
        g_autofree char* text = jsc_value_to_string(value);
        const std::string_view named = text != nullptr ? text : "";
        const std::size_t end = named.find('\n');
        if (end == std::string_view::npos || end == 0) {
            return;
        }
        auto* bridge = static_cast<PageBridge*>(self);
        bridge->document_ = std::string(named.substr(0, end));
        bridge->document_url_ = std::string(named.substr(end + 1));
    });
}

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* value,
                                WebKitScriptMessageReply* reply, gpointer self) {
    // A request that takes time (decoding an image) is answered once it is done, from the main
    // loop; the reply is kept until then.
    auto later = std::make_shared<LaterReply>(reply, jsc_value_get_context(value));
    // Whatever escapes serving still ends as a rejection, so that the page's promise settles.
    const std::optional<Result<std::string>> answer = guarded(
        "serving a bridge request",
        std::optional<Result<std::string>>(Error{"the shell failed to serve the request"}), [&] {
            return static_cast<PageBridge*>(self)->serve(
                value, [later](Result<std::string> answer) {
                    send(later->reply, later->context, answer);
                });
        });
    if (answer) {
        send(reply, jsc_value_get_context(value), *answer);
    }
    return TRUE;
}

void PageBridge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_COMMITTED) {
        return;
    }
    guarded("ending what a page made", [&] { static_cast<PageBridge*>(self)->drop_resources(); });
}

void PageBridge::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                           gpointer self) {
    guarded("ending what a page made", [&] { static_cast<PageBridge*>(self)->drop_resources(); });
}

}  // namespace keluna::shell::gtk
