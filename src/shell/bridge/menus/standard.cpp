#include "shell/bridge/menus/standard.hpp"

#include <algorithm>

namespace keluna::shell::bridge::menus {
namespace {

using enum StandardRole;

constexpr std::array<std::string_view, 6> kTitles{"", "File", "Edit", "View", "Window", "Help"};

constexpr std::array<StandardItem, 19> kItems{{
    {"", 0, about, "about", "About {}", {}},
    {"", 1, quit, "quit", "Quit {}", {"Primary+Q"}},
    {"File", 0, close_window, "close_window", "Close Window", {"Primary+W"}},
    {"File", 1, print, "print", "Print…", {"Primary+P"}},
    {"Edit", 0, undo, "undo", "Undo", {"Primary+Z"}},
    {"Edit", 0, redo, "redo", "Redo", {"Primary+Shift+Z"}},
    {"Edit", 1, cut, "cut", "Cut", {"Primary+X"}},
    {"Edit", 1, copy, "copy", "Copy", {"Primary+C"}},
    {"Edit", 1, paste, "paste", "Paste", {"Primary+V"}},
    {"Edit", 1, select_all, "select_all", "Select All", {"Primary+A"}},
    {"Edit", 2, find, "find", "Find…", {"Primary+F"}},
    {"View", 0, toggle_fullscreen, "toggle_fullscreen", "Toggle Full Screen", {"F11"}},
    {"View", 1, reload, "reload", "Reload", {"Primary+R", "F5"}},
    {"View", 2, zoom_in, "zoom_in", "Zoom In", {"Primary+Plus", "Primary+Equal"}},
    {"View", 2, zoom_out, "zoom_out", "Zoom Out", {"Primary+Minus"}},
    {"View", 2, actual_size, "actual_size", "Actual Size", {"Primary+0"}},
    {"Window", 0, minimise, "minimise", "Minimize", {"Primary+M"}},
    {"Window", 0, zoom_window, "zoom_window", "Zoom", {}},
    {"Window", 1, close_window, "close_window", "Close Window", {"Primary+W"}},
}};

// Keys of the shell's that no menu item shows.
struct UnlistedKey {
    std::string_view key;
    std::string_view what;
};
constexpr std::array<UnlistedKey, 2> kUnlistedKeys{{
    {"Alt+Left", "Back"},
    {"Alt+Right", "Forward"},
}};

bool presses(std::string_view key_text, const Accelerator& accelerator) {
    if (key_text.empty()) {
        return false;
    }
    const auto key = parse_accelerator(key_text);
    return key && same_keys(key.value(), accelerator);
}

}  // namespace

std::span<const std::string_view> standard_menu_titles() noexcept {
    return kTitles;
}

std::span<const StandardItem> standard_items() noexcept {
    return kItems;
}

const StandardItem* find_standard_role(std::string_view name) noexcept {
    const auto* found =
        std::find_if(kItems.begin(), kItems.end(),
                     [name](const StandardItem& item) { return item.name == name; });
    return found == kItems.end() ? nullptr : found;
}

const StandardItem& standard_item(StandardRole role) noexcept {
    return *std::find_if(kItems.begin(), kItems.end(),
                         [role](const StandardItem& item) { return item.role == role; });
}

std::string standard_role_names() {
    std::string names;
    for (const StandardItem& item : kItems) {
        if (find_standard_role(item.name) != &item) {
            continue;  // a role that stands in two menus
        }
        names += names.empty() ? "" : ", ";
        names += item.name;
    }
    return names;
}

std::string with_product_name(std::string_view text, std::string_view product) {
    std::string out(text);
    if (const auto at = out.find("{}"); at != std::string::npos) {
        out.replace(at, 2, product);
    }
    return out;
}

std::string shell_key_owner(const Accelerator& accelerator, std::string_view product) {
    for (const StandardItem& item : kItems) {
        if (std::any_of(item.keys.begin(), item.keys.end(),
                        [&](std::string_view key) { return presses(key, accelerator); })) {
            return with_product_name(item.text, product);
        }
    }
    for (const UnlistedKey& unlisted : kUnlistedKeys) {
        if (presses(unlisted.key, accelerator)) {
            return std::string(unlisted.what);
        }
    }
    return {};
}

}  // namespace keluna::shell::bridge::menus
