// Windows as the program sees them: a description to build one from, and a handle to act on
// a built one. No engine type appears here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"
#include "url/url.hpp"

namespace keluna::shell {

// The label of the application's one window and of its web view: the set-up step builds the
// window under it, the deep link facility loads into it, and the page permissions cover it.
inline constexpr std::string_view kMainWindowLabel = "main";

struct LogicalSize {
    int width = 0;
    int height = 0;
};

// What becomes of a page's request for a new window. This shell opens no window of its own,
// so there is one answer: no window, and window.open gives null.
enum class NewWindowAnswer {
    deny,
};

// Which frame a navigation is for: the engine's word, or unknown where it gives none. Code that
// decides on a navigation treats unknown as a frame's.
enum class NavigationFrame {
    main,
    sub,
    unknown,
};

// Who started the load that a navigation starts or, for a redirect, continues.
enum class LoadStarter {
    user,     // a click or key of the user
    program,  // the shell itself: the start page, the sign-in return, Reload, Try again
    page,     // a page's script, form or meta refresh; its origin, when known, is given beside
    unknown,
};

// One navigation that the web view is about to perform, as the navigation hook sees it.
struct NavigationRequest {
    const url::Url& target;
    bool user_gesture = false;  // a click or key of the user started it
    bool redirect = false;      // a server redirect of a load under way
    NavigationFrame frame = NavigationFrame::unknown;
    LoadStarter started_by = LoadStarter::unknown;
    // With started_by == page: the origin of the page that started the load ("null" or empty
    // where the engine does not say).
    std::string starter_origin{};
};

// Hooks are callables that the set-up step binds to the configuration they need: they hold
// immutable copies of it and no other state.
using NavigationHook = std::function<bool(const NavigationRequest& request)>;
using NewWindowHook = std::function<NewWindowAnswer(url::Url target)>;

struct PageScript {
    std::string source;
    bool main_frame_only = true;
};

struct WindowDescription {
    WindowDescription(std::string label_, url::Url start_address_)
        : label(std::move(label_)), start_address(std::move(start_address_)) {}

    std::string label;
    url::Url start_address;
    std::string title;
    std::optional<LogicalSize> inner_size;
    std::optional<LogicalSize> min_inner_size;
    std::vector<PageScript> page_scripts;  // run at document start, in this order
    NavigationHook navigation_hook;        // none: every navigation proceeds
    NewWindowHook new_window_hook;         // none: every new window is denied
};

// A handle on a built window. Dropping it releases the handle, not the window.
class Window {
public:
    virtual ~Window() = default;

    [[nodiscard]] virtual std::string label() const = 0;
    // Hands the load to the web view; the load itself goes on afterwards.
    virtual Status navigate(const url::Url& target) = 0;
    // De-minimises a minimised window; otherwise nothing.
    virtual Status restore() = 0;
    // Orders the window to the front and makes it the key window.
    virtual Status show() = 0;
    // For a visible, non-minimised window: to the front, key, and the application activated.
    virtual Status focus() = 0;
};

}  // namespace keluna::shell
