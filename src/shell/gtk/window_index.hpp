// The application's windows, by label: the one place where a window is looked up.
#pragma once

#include <webkit/webkit.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "shell/gtk/window.hpp"

namespace keluna::shell::gtk {

class WindowIndex {
public:
    // In the order they were built; labels are unique.
    [[nodiscard]] const std::vector<std::shared_ptr<ShellWindow>>& all() const { return windows_; }
    [[nodiscard]] bool empty() const { return windows_.empty(); }

    void add(std::shared_ptr<ShellWindow> window) { windows_.push_back(std::move(window)); }
    void remove(const ShellWindow* window) {
        std::erase_if(windows_, [window](const auto& w) { return w.get() == window; });
    }

    [[nodiscard]] std::shared_ptr<ShellWindow> find(std::string_view label) const {
        const auto found = std::ranges::find_if(
            windows_, [label](const auto& window) { return window->label() == label; });
        return found == windows_.end() ? nullptr : *found;
    }

    // The window that shows `view`: what the engine names when it reports on a web view
    // rather than a window (a download, say).
    [[nodiscard]] std::shared_ptr<ShellWindow> holding(WebKitWebView* view) const {
        const auto found = std::ranges::find_if(
            windows_, [view](const auto& window) { return window->view() == view; });
        return found == windows_.end() ? nullptr : *found;
    }

private:
    std::vector<std::shared_ptr<ShellWindow>> windows_;
};

}  // namespace keluna::shell::gtk
