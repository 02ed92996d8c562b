#include "shell/gtk/menus/menu_text.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace keluna::shell::gtk {
namespace {

using bridge::menus::Accelerator;

// The bridge's names of keys (accelerator.hpp) as X keysym names, which GTK's accelerators
// and DBusMenu's shortcuts both use; and the keypad's key for the same, where it has one.
struct KeyName {
    std::string_view bridge;
    std::string_view keysym;
    std::string_view keypad;
};

constexpr std::array<KeyName, 27> kNamedKeys{{
    {"Enter", "Return", "KP_Enter"},
    {"Escape", "Escape", ""},
    {"Tab", "Tab", ""},
    {"Space", "space", ""},
    {"Backspace", "BackSpace", ""},
    {"Delete", "Delete", ""},
    {"Insert", "Insert", ""},
    {"Home", "Home", ""},
    {"End", "End", ""},
    {"PageUp", "Page_Up", ""},
    {"PageDown", "Page_Down", ""},
    {"Up", "Up", ""},
    {"Down", "Down", ""},
    {"Left", "Left", ""},
    {"Right", "Right", ""},
    {"Plus", "plus", "KP_Add"},
    {"Minus", "minus", "KP_Subtract"},
    {"Equal", "equal", ""},
    {"Comma", "comma", ""},
    {"Period", "period", ""},
    {"Slash", "slash", "KP_Divide"},
    {"Backslash", "backslash", ""},
    {"Semicolon", "semicolon", ""},
    {"Quote", "apostrophe", ""},
    {"BracketLeft", "bracketleft", ""},
    {"BracketRight", "bracketright", ""},
    {"Backquote", "grave", ""},
}};

struct Keysyms {
    std::string key;
    std::string keypad;  // empty when the keypad has no such key
};

Keysyms keysyms(const std::string& key) {
    if (key.size() == 1 && std::isdigit(static_cast<unsigned char>(key[0]))) {
        return {key, "KP_" + key};
    }
    if (key.size() == 1) {
        // Letters by their lower-case keysym: with Shift among the modifiers GTK matches the
        // key, not the upper-case letter.
        return {std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])))),
                ""};
    }
    const auto* named = std::find_if(kNamedKeys.begin(), kNamedKeys.end(),
                                     [&](const KeyName& name) { return name.bridge == key; });
    if (named != kNamedKeys.end()) {
        return {std::string(named->keysym), std::string(named->keypad)};
    }
    return {key, ""};  // F1 to F24 are their own keysyms
}

bool has(const Accelerator& accelerator, bridge::menus::Modifier modifier) {
    return (accelerator.modifiers & modifier) != 0;
}

}  // namespace

std::string label_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += c;
        if (c == '_') {
            out += '_';
        }
    }
    return out;
}

std::vector<std::string> gtk_accelerators(const Accelerator& accelerator) {
    using namespace bridge::menus;
    std::string modifiers;
    modifiers += has(accelerator, kPrimary) ? "<Primary>" : "";
    modifiers += has(accelerator, kControl) ? "<Control>" : "";
    modifiers += has(accelerator, kShift) ? "<Shift>" : "";
    modifiers += has(accelerator, kAlt) ? "<Alt>" : "";
    modifiers += has(accelerator, kSuper) ? "<Super>" : "";
    const Keysyms keys = keysyms(accelerator.key);
    std::vector<std::string> out{modifiers + keys.key};
    if (!keys.keypad.empty()) {
        out.push_back(modifiers + keys.keypad);
    }
    return out;
}

std::vector<std::string> panel_shortcut(const Accelerator& accelerator) {
    using namespace bridge::menus;
    std::vector<std::string> out;
    // Primary is Control on this system.
    if (has(accelerator, kPrimary) || has(accelerator, kControl)) {
        out.emplace_back("Control");
    }
    if (has(accelerator, kShift)) {
        out.emplace_back("Shift");
    }
    if (has(accelerator, kAlt)) {
        out.emplace_back("Alt");
    }
    if (has(accelerator, kSuper)) {
        out.emplace_back("Super");
    }
    out.push_back(keysyms(accelerator.key).key);
    return out;
}

}  // namespace keluna::shell::gtk
