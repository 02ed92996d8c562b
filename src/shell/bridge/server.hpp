// Serving one bridge message: the envelope checked, the permission decided, then the request
// served, by the engine-neutral code here or, for what only the engine knows, by the backend.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/bridge/arguments.hpp"
#include "shell/bridge/listeners.hpp"
#include "shell/bridge/paths.hpp"
#include "shell/bridge/presenter.hpp"
#include "shell/bridge/resources.hpp"
#include "shell/bridge/version.hpp"
#include "shell/events.hpp"
#include "shell/result.hpp"
#include "shell/settings.hpp"

namespace keluna::shell::bridge {

// How the application is packaged on this system, which application.bundle_type answers.
#if defined(__APPLE__)
inline constexpr std::string_view kBundleType = "app";
#else
inline constexpr std::string_view kBundleType = "deb";
#endif

// What only the backend can answer, for the window whose page sent the request. What it does
// for a page's images, menus and tray icons is the Presenter's (presenter.hpp).
class Engine {
public:
    virtual ~Engine() = default;

    // A windows.* or webviews.* request that the shell provides, served after its permission
    // check: the request table (catalogue.cpp) names the member for each. Those that act on one
    // window take it from the optional "label" argument, the sender's own by default.
    using Request = Result<nlohmann::json> (Engine::*)(const Arguments& args);

    virtual Result<nlohmann::json> window_list(const Arguments& args) = 0;
    virtual Result<nlohmann::json> scale_factor(const Arguments& args) = 0;
    virtual Result<nlohmann::json> inner_position(const Arguments& args) = 0;
    virtual Result<nlohmann::json> outer_position(const Arguments& args) = 0;
    virtual Result<nlohmann::json> inner_size(const Arguments& args) = 0;
    virtual Result<nlohmann::json> outer_size(const Arguments& args) = 0;
    virtual Result<nlohmann::json> title(const Arguments& args) = 0;
    virtual Result<nlohmann::json> theme(const Arguments& args) = 0;
    virtual Result<nlohmann::json> is_fullscreen(const Arguments& args) = 0;
    virtual Result<nlohmann::json> is_minimised(const Arguments& args) = 0;
    virtual Result<nlohmann::json> is_maximised(const Arguments& args) = 0;
    virtual Result<nlohmann::json> is_focused(const Arguments& args) = 0;
    virtual Result<nlohmann::json> is_decorated(const Arguments& args) = 0;
    virtual Result<nlohmann::json> is_resizable(const Arguments& args) = 0;
    virtual Result<nlohmann::json> is_maximisable(const Arguments& args) = 0;
    virtual Result<nlohmann::json> is_minimisable(const Arguments& args) = 0;
    virtual Result<nlohmann::json> is_closable(const Arguments& args) = 0;
    virtual Result<nlohmann::json> is_visible(const Arguments& args) = 0;
    virtual Result<nlohmann::json> is_enabled(const Arguments& args) = 0;
    virtual Result<nlohmann::json> is_always_on_top(const Arguments& args) = 0;
    virtual Result<nlohmann::json> current_monitor(const Arguments& args) = 0;
    virtual Result<nlohmann::json> primary_monitor(const Arguments& args) = 0;
    virtual Result<nlohmann::json> monitor_from_point(const Arguments& args) = 0;
    virtual Result<nlohmann::json> available_monitors(const Arguments& args) = 0;
    virtual Result<nlohmann::json> cursor_position(const Arguments& args) = 0;
    virtual Result<nlohmann::json> activity_name(const Arguments& args) = 0;
    virtual Result<nlohmann::json> scene_identifier(const Arguments& args) = 0;
    virtual Result<nlohmann::json> toggle_maximise(const Arguments& args) = 0;

    virtual Result<nlohmann::json> webview_list(const Arguments& args) = 0;
    virtual Result<nlohmann::json> webview_position(const Arguments& args) = 0;
    virtual Result<nlohmann::json> webview_size(const Arguments& args) = 0;
    virtual Result<nlohmann::json> toggle_devtools(const Arguments& args) = 0;

    virtual Result<std::string> base_directory(paths::BaseDirectory directory) = 0;
    virtual Result<std::string> current_directory() = 0;
    // The bus handler that carries an event to the page's listener `id` in `document`.
    virtual EventHandler delivery(const std::string& document, ListenerId id,
                                  const std::string& event) = 0;
};

struct Services {
    const Settings& settings;
    const PackageInfo& package;
    EventBus& bus;
    PageResources& resources;  // those of the sender's web view
    Engine& engine;
    // For the sender's window; none where the backend offers none, and then the requests that
    // need it are refused (images from data or files, pop-ups, the menu bar, tray icons).
    Presenter* presenter = nullptr;
};

// The sender as the engine knows it.
struct EngineSender {
    std::string_view page_url;  // the web view's document URL; empty when it has none
    std::string_view window_label;
    std::string_view webview_label;
};

// One request being served: what its handler may use.
struct Call {
    Services& services;
    const EngineSender& sender;
    const std::string& document;  // the token of the sending document
    Arguments args;

    // The listeners that hear what the user does with what this page made.
    [[nodiscard]] Audience audience() const {
        return Audience{&services.bus, std::string(sender.window_label)};
    }
    // The presenter, or the refusal of a request that needs one.
    [[nodiscard]] Result<Presenter*> presenter() const {
        if (services.presenter == nullptr) {
            return no_presenter();
        }
        return services.presenter;
    }
};

// The answer to one message from the bridge's script: the JSON text of the request's value,
// or the text of its rejection, which names the request whenever the message named one.
//
// The decision uses the URL the engine gives. The URL that the bridge's own script saw in its
// document must have the same origin, or the request is refused: the two differ only while
// the web view moves from one document to the next, when a request of the old document must
// not be judged as the new one's.
[[nodiscard]] Result<std::string> answer(Services& services, const EngineSender& sender,
                                         std::string_view message_text);

}  // namespace keluna::shell::bridge
