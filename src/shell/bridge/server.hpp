// Serving one bridge message: the envelope checked, the permission decided, then the request
// served, by the engine-neutral code here or, for what only the engine knows, by the backend.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/bridge/arguments.hpp"
#include "shell/bridge/listeners.hpp"
#include "shell/bridge/paths.hpp"
#include "shell/events.hpp"
#include "shell/result.hpp"
#include "shell/settings.hpp"

namespace keluna::shell::bridge {

// The version of this shell, which application.shell_version answers.
inline constexpr std::string_view kShellVersion = "0.1.0";

// How the application is packaged on this system, which application.bundle_type answers.
#if defined(__APPLE__)
inline constexpr std::string_view kBundleType = "app";
#else
inline constexpr std::string_view kBundleType = "deb";
#endif

// What only the backend can answer, for the window whose page sent the request.
class Engine {
public:
    virtual ~Engine() = default;
    // windows.<action> and webviews.<action>, after the permission check.
    virtual Result<nlohmann::json> window_request(std::string_view action,
                                                  const Arguments& args) = 0;
    virtual Result<nlohmann::json> webview_request(std::string_view action,
                                                   const Arguments& args) = 0;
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
    PageListeners& listeners;  // those of the sender's web view
    Engine& engine;
};

// The sender as the engine knows it.
struct EngineSender {
    std::string_view page_url;  // the web view's document URL; empty when it has none
    std::string_view window_label;
    std::string_view webview_label;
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
