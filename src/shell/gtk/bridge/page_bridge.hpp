// The script bridge of one window's web view: its scripts (the bridge's own in an isolated
// world of the main frame, the entry point in the page's), the message handlers that hear the
// documents named and answer the page's requests, and what its pages made through it
// (listeners, images, menus, tray icons), which ends with their document.
#pragma once

#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>

#include "shell/bridge/resources.hpp"
#include "shell/bridge/server.hpp"
#include "shell/gtk/glib/signal.hpp"
#include "shell/gtk/window.hpp"
#include "shell/result.hpp"

namespace keluna::shell::gtk {

struct BridgeHost;

class PageBridge final : public WindowBridge {
public:
    // Registers the handler and adds the scripts to `content`, before the web view exists.
    PageBridge(BridgeHost& host, const std::string& label, WebKitUserContentManager* content);
    ~PageBridge() override;
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

    // The window and its web view, once built: requests are served for it from then on.
    void attach(std::weak_ptr<ShellWindow> window, WebKitWebView* view) override;

private:
    // The answer, or nothing when it comes later, to `later`.
    std::optional<Result<std::string>> serve(JSCValue* value, bridge::Reply later);
    void drop_resources();

    static gboolean on_message(WebKitUserContentManager* content, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer self);
    static void on_document(WebKitUserContentManager* content, JSCValue* value, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_web_process_terminated(WebKitWebView* view,
                                          WebKitWebProcessTerminationReason reason, gpointer self);

    BridgeHost& host_;  // the application's, which outlives its windows
    std::string world_;
    // The document the top frame shows, as the bridge's script named it: its token, and the
    // address it started at, on which its requests are judged. Empty until it is named.
    std::string document_;
    std::string document_url_;
    // The view's URL as last parsed for a request, which the next one most often shares.
    std::string page_uri_;
    std::optional<url::Url> page_;
    std::weak_ptr<ShellWindow> window_;
    bridge::PageResources resources_;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
