// What only the backend can answer, for the window whose page sent a request: the windows' and
// web views' state, the system's folders, and carrying events into the page. What it does for
// a page's images, menus and tray icons is the Presenter's (presenter.hpp).
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/bridge/arguments.hpp"
#include "shell/bridge/listeners.hpp"
#include "shell/bridge/paths.hpp"
#include "shell/events.hpp"
#include "shell/result.hpp"

namespace keluna::shell::bridge {

// The requests that the backend answers; the request table (catalogue.cpp) names the one each
// request is.
enum class EngineRequest : std::uint8_t {
    window_list,
    scale_factor,
    inner_position,
    outer_position,
    inner_size,
    outer_size,
    title,
    theme,
    is_fullscreen,
    is_minimised,
    is_maximised,
    is_focused,
    is_decorated,
    is_resizable,
    is_maximisable,
    is_minimisable,
    is_closable,
    is_visible,
    is_enabled,
    is_always_on_top,
    current_monitor,
    primary_monitor,
    monitor_from_point,
    available_monitors,
    cursor_position,
    activity_name,
    scene_identifier,
    toggle_maximise,
    webview_list,
    webview_position,
    webview_size,
    toggle_devtools,
};

class Engine {
public:
    virtual ~Engine() = default;

    // A windows.* or webviews.* request that the shell provides, served after its permission
    // check. Those that act on one window take it from the optional "label" argument, the
    // sender's own by default.
    virtual Result<nlohmann::json> answer(EngineRequest request, const Arguments& args) = 0;

    virtual Result<std::string> base_directory(paths::BaseDirectory directory) = 0;
    virtual Result<std::string> current_directory() = 0;
    // The bus handler that carries an event to the page's listener `id` in `document`.
    virtual EventHandler delivery(const std::string& document, ListenerId id,
                                  const std::string& event) = 0;
};

}  // namespace keluna::shell::bridge
