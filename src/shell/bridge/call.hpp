// One request being served, as its handler sees it: the services of the sender's window, the
// sender, and the request's arguments. A family's handlers include this and what they use of
// the others; nothing here pulls a family in.
#pragma once

#include <string>
#include <string_view>

#include "shell/bridge/arguments.hpp"
#include "shell/events.hpp"
#include "shell/result.hpp"
#include "shell/settings.hpp"
#include "url/url.hpp"

namespace keluna::shell::bridge {

class Engine;         // engine.hpp
class PageResources;  // resources.hpp
class Presenter;      // presenter.hpp

// Where the events of a page's menus and tray icons go: the application's event bus (which
// outlives every window, and so every page's resources), to the listeners of one window.
struct Audience {
    EventBus* bus = nullptr;
    std::string window_label;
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
    // page_url parsed, where the caller keeps it from one request to the next (most requests
    // come from a page whose URL has not changed since the last); parsed for the request
    // otherwise.
    const url::Url* page = nullptr;
};

// The refusal of what needs a presenter, where the backend gives none.
[[nodiscard]] inline Error no_presenter() {
    return Error{"this window cannot show a page's images, menus or tray icons"};
}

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

}  // namespace keluna::shell::bridge
