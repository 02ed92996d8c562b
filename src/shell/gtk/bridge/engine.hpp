// The backend's part of serving bridge requests, for one request from the page in the
// sender's web view. Its members are defined by concern: the windows' state and geometry in
// windows.cpp, the web views in webviews.cpp, the system's folders in folders.cpp, and which
// member answers which request and carrying events into the page in engine.cpp.
#pragma once

#include <memory>
#include <string>

#include "shell/bridge/engine.hpp"
#include "shell/gtk/window.hpp"

namespace keluna::shell::gtk {

struct BridgeHost;

// The shapes of the answers: a point {x, y} and a size {width, height}, in logical units.
inline nlohmann::json json_point(double x, double y) {
    return nlohmann::json{{"x", x}, {"y", y}};
}
inline nlohmann::json json_size(double width, double height) {
    return nlohmann::json{{"width", width}, {"height", height}};
}

class GtkEngine final : public bridge::Engine {
public:
    using Json = nlohmann::json;
    using Arguments = bridge::Arguments;

    // `world` is the bridge's script world in the sender's web view.
    GtkEngine(BridgeHost& host, std::shared_ptr<ShellWindow> sender, std::string world)
        : host_(host), sender_(std::move(sender)), world_(std::move(world)) {}

    Result<Json> answer(bridge::EngineRequest request, const Arguments& args) override;

    Result<std::string> base_directory(bridge::paths::BaseDirectory directory) override;
    Result<std::string> current_directory() override;

    EventHandler delivery(const std::string& document, bridge::ListenerId id,
                          const std::string& event) override;

private:
    Result<Json> window_list(const Arguments& args);
    Result<Json> scale_factor(const Arguments& args);
    Result<Json> inner_position(const Arguments& args);
    Result<Json> outer_position(const Arguments& args);
    Result<Json> inner_size(const Arguments& args);
    Result<Json> outer_size(const Arguments& args);
    Result<Json> title(const Arguments& args);
    Result<Json> theme(const Arguments& args);
    Result<Json> is_fullscreen(const Arguments& args);
    Result<Json> is_minimised(const Arguments& args);
    Result<Json> is_maximised(const Arguments& args);
    Result<Json> is_focused(const Arguments& args);
    Result<Json> is_decorated(const Arguments& args);
    Result<Json> is_resizable(const Arguments& args);
    Result<Json> is_maximisable(const Arguments& args);
    Result<Json> is_minimisable(const Arguments& args);
    Result<Json> is_closable(const Arguments& args);
    Result<Json> is_visible(const Arguments& args);
    Result<Json> is_enabled(const Arguments& args);
    Result<Json> is_always_on_top(const Arguments& args);
    Result<Json> current_monitor(const Arguments& args);
    Result<Json> primary_monitor(const Arguments& args);
    Result<Json> monitor_from_point(const Arguments& args);
    Result<Json> available_monitors(const Arguments& args);
    Result<Json> cursor_position(const Arguments& args);
    Result<Json> activity_name(const Arguments& args);
    Result<Json> scene_identifier(const Arguments& args);
    Result<Json> toggle_maximise(const Arguments& args);

    Result<Json> webview_list(const Arguments& args);
    Result<Json> webview_position(const Arguments& args);
    Result<Json> webview_size(const Arguments& args);
    Result<Json> toggle_devtools(const Arguments& args);

    // The window a request names with its optional "label", the sender's own by default.
    Result<std::shared_ptr<ShellWindow>> target(const Arguments& args) const;

    // `serve(window)` on the window the request names.
    template <class Serve>
    Result<Json> on_target(const Arguments& args, Serve&& serve) const {
        KELUNA_TRY(const std::shared_ptr<ShellWindow> window, target(args));
        return std::forward<Serve>(serve)(*window);
    }

    BridgeHost& host_;
    std::shared_ptr<ShellWindow> sender_;
    std::string world_;
};

}  // namespace keluna::shell::gtk
