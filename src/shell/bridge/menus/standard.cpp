#include "shell/bridge/menus/standard.hpp"

#include <algorithm>

#include "shell/text/i18n.hpp"

namespace keluna::shell::bridge::menus {
namespace {

using enum StandardRole;

// The titles and texts are English here, as the bridge names them to page authors; a person
// reads them in the menus in the person's language (looked up with _() where they are shown).
constexpr std::array<std::string_view, 6> kTitles{"",         N_("File"),   N_("Edit"),
                                                  N_("View"), N_("Window"), N_("Help")};

constexpr bool kPageFirst = true;

constexpr std::array<StandardItem, 23> kItems{{
    // TRANSLATORS: {product} is the application's name, "KELUNA".
    {"", 0, about, "about", N_("About {product}"), {}},
    {"", 1, site_permissions, "site_permissions", N_("Site Permissions…"), {}},
    // TRANSLATORS: {product} is the application's name, "KELUNA".
    {"", 2, quit, "quit", N_("Quit {product}"), {"Primary+Q"}},
    {"File", 0, close_window, "close_window", N_("Close Window"), {"Primary+W"}},
    {"File", 1, print, "print", N_("Print…"), {"Primary+P"}},
    {"Edit", 0, undo, "undo", N_("Undo"), {"Primary+Z"}, kPageFirst},
    {"Edit", 0, redo, "redo", N_("Redo"), {"Primary+Shift+Z"}, kPageFirst},
    {"Edit", 1, cut, "cut", N_("Cut"), {"Primary+X"}, kPageFirst},
    {"Edit", 1, copy, "copy", N_("Copy"), {"Primary+C"}, kPageFirst},
    {"Edit", 1, paste, "paste", N_("Paste"), {"Primary+V"}, kPageFirst},
    {"Edit", 1, select_all, "select_all", N_("Select All"), {"Primary+A"}, kPageFirst},
    {"Edit", 2, find, "find", N_("Find…"), {"Primary+F"}},
    {"View", 0, toggle_fullscreen, "toggle_fullscreen", N_("Toggle Full Screen"), {"F11"}},
    {"View", 1, reload, "reload", N_("Reload"), {"Primary+R", "F5"}},
    // TRANSLATORS: makes the page's text and images larger.
    {"View", 2, zoom_in, "zoom_in", N_("Zoom In"), {"Primary+Plus", "Primary+Equal"}},
    {"View", 2, zoom_out, "zoom_out", N_("Zoom Out"), {"Primary+Minus"}},
    // TRANSLATORS: gives the page its own size again (no zoom).
    {"View", 2, actual_size, "actual_size", N_("Actual Size"), {"Primary+0"}},
    // The browsers' key for their downloads.
    {"View", 3, show_downloads, "show_downloads", N_("Show Downloads"), {"Primary+Shift+Y"}},
    {"Window", 0, minimise, "minimise", N_("Minimize"), {"Primary+M"}},
    // TRANSLATORS: the Window menu's item that maximises the window, or gives it back the
    // size it had before.
    {"Window", 0, zoom_window, "zoom_window", N_("Zoom"), {}},
    {"Window", 1, close_window, "close_window", N_("Close Window"), {"Primary+W"}},
    // TRANSLATORS: the Help menu's item that opens the application's website in the browser;
    // {product} is the application's name, "KELUNA".
    {"Help", 0, website, "website", N_("{product} Website"), {}},
    // TRANSLATORS: {product} is the application's name, "KELUNA".
    {"Help", 1, about, "about", N_("About {product}"), {}},
}};

// Everything else that answers a key in the window. A page's item that took one of them would
// win over it (its keys are bound before the window's own handlers see them), even in the
// shell's own text fields.
constexpr std::array<ShellKey, 29> kOtherKeys{{
    {"Alt+Left", "Back", ShellCommand::back},
    {"Alt+Right", "Forward", ShellCommand::forward},
    // The toolkit's: the menu bar, the context menu, moving between the page and the bars.
    {"F10", "the menu bar", std::nullopt},
    {"Shift+F10", "the context menu", std::nullopt},
    {"F6", "moving between the page and the bars", std::nullopt},
    {"Shift+F6", "moving between the page and the bars", std::nullopt},
    // The web view's: caret browsing and the inspector.
    {"F7", "caret browsing", std::nullopt},
    {"F12", "the web inspector", std::nullopt},
    // The desktop's: closing the window (and every key with Super, below).
    {"Alt+F4", "Close Window", std::nullopt},
    // The copy and paste keys of old, in text fields and the page.
    {"Ctrl+Insert", "Copy", std::nullopt},
    {"Shift+Insert", "Paste", std::nullopt},
    {"Shift+Delete", "Cut", std::nullopt},
    // The editing keys of the toolkit's text fields, such as the find bar's.
    {"Ctrl+Backspace", "deleting a word in a text field", std::nullopt},
    {"Ctrl+Delete", "deleting a word in a text field", std::nullopt},
    {"Ctrl+Left", "moving by words in a text field", std::nullopt},
    {"Ctrl+Right", "moving by words in a text field", std::nullopt},
    {"Ctrl+Shift+Left", "selecting by words in a text field", std::nullopt},
    {"Ctrl+Shift+Right", "selecting by words in a text field", std::nullopt},
    {"Ctrl+Home", "moving to the start of a text field", std::nullopt},
    {"Ctrl+End", "moving to the end of a text field", std::nullopt},
    {"Ctrl+Shift+Home", "selecting to the start of a text field", std::nullopt},
    {"Ctrl+Shift+End", "selecting to the end of a text field", std::nullopt},
    {"Shift+Home", "selecting to the start of a text field", std::nullopt},
    {"Shift+End", "selecting to the end of a text field", std::nullopt},
    {"Ctrl+Slash", "selecting all of a text field", std::nullopt},
    {"Ctrl+Shift+A", "selecting nothing in a text field", std::nullopt},
    {"Ctrl+Backslash", "selecting nothing in a text field", std::nullopt},
    {"Ctrl+Period", "the emoji chooser of a text field", std::nullopt},
    {"Ctrl+Semicolon", "the emoji chooser of a text field", std::nullopt},
}};

// Every key with Super is the desktop's: its launcher, its workspaces, its window tiling.
constexpr std::string_view kSuperKeys = "the desktop's keys";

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

std::span<const ShellKey> other_shell_keys() noexcept {
    return kOtherKeys;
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
    return text::fill(text, {{"product", product}});
}

std::string shell_key_owner(const Accelerator& accelerator, std::string_view product) {
    for (const StandardItem& item : kItems) {
        if (std::any_of(item.keys.begin(), item.keys.end(),
                        [&](std::string_view key) { return presses(key, accelerator); })) {
            return with_product_name(item.text, product);
        }
    }
    for (const ShellKey& key : kOtherKeys) {
        if (presses(key.keys, accelerator)) {
            return std::string(key.what);
        }
    }
    if ((accelerator.modifiers & kSuper) != 0) {
        return std::string(kSuperKeys);
    }
    return {};
}

}  // namespace keluna::shell::bridge::menus
