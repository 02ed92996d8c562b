// An engine for serving bridge requests without a display: each windows.* and webviews.*
// request records its name and answers with its family's text ("window answer", "webview
// answer"). A test adds the folders and deliveries it needs in a class of its own.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "shell/bridge/server.hpp"

namespace keluna::shell::bridge {

// Each engine request records its name and answers with its family's text.
#define FAKE_REQUEST(member, request, answer)                  \
    Result<nlohmann::json> member(const Arguments&) override { \
        calls.emplace_back(request);                           \
        return nlohmann::json(answer);                         \
    }
#define FAKE_WINDOW_REQUEST(action) FAKE_REQUEST(action, "windows." #action, "window answer")

// Answers every windows.* and webviews.* request, records its name in `calls`.
class RecordingEngine : public Engine {
public:
    FAKE_REQUEST(window_list, "windows.list", "window answer")
    FAKE_WINDOW_REQUEST(scale_factor)
    FAKE_WINDOW_REQUEST(inner_position)
    FAKE_WINDOW_REQUEST(outer_position)
    FAKE_WINDOW_REQUEST(inner_size)
    FAKE_WINDOW_REQUEST(outer_size)
    FAKE_WINDOW_REQUEST(title)
    FAKE_WINDOW_REQUEST(theme)
    FAKE_WINDOW_REQUEST(is_fullscreen)
    FAKE_WINDOW_REQUEST(is_minimised)
    FAKE_WINDOW_REQUEST(is_maximised)
    FAKE_WINDOW_REQUEST(is_focused)
    FAKE_WINDOW_REQUEST(is_decorated)
    FAKE_WINDOW_REQUEST(is_resizable)
    FAKE_WINDOW_REQUEST(is_maximisable)
    FAKE_WINDOW_REQUEST(is_minimisable)
    FAKE_WINDOW_REQUEST(is_closable)
    FAKE_WINDOW_REQUEST(is_visible)
    FAKE_WINDOW_REQUEST(is_enabled)
    FAKE_WINDOW_REQUEST(is_always_on_top)
    FAKE_WINDOW_REQUEST(current_monitor)
    FAKE_WINDOW_REQUEST(primary_monitor)
    FAKE_WINDOW_REQUEST(monitor_from_point)
    FAKE_WINDOW_REQUEST(available_monitors)
    FAKE_WINDOW_REQUEST(cursor_position)
    FAKE_WINDOW_REQUEST(activity_name)
    FAKE_WINDOW_REQUEST(scene_identifier)
    FAKE_WINDOW_REQUEST(toggle_maximise)
    FAKE_REQUEST(webview_list, "webviews.list", "webview answer")
    FAKE_REQUEST(webview_position, "webviews.position", "webview answer")
    FAKE_REQUEST(webview_size, "webviews.size", "webview answer")
    FAKE_REQUEST(toggle_devtools, "webviews.toggle_devtools", "webview answer")

    std::vector<std::string> calls;
};

#undef FAKE_WINDOW_REQUEST
#undef FAKE_REQUEST

}  // namespace keluna::shell::bridge
