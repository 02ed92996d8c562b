/*
 * Reads shortcut text such as "Ctrl+Shift+K" into modifier bits and a key name, writes it back in
 * one spelling, and compares two shortcuts. parse_accelerator splits the text at each '+' and
 * looks the parts up in the tables; accelerator_text goes the other way. same_keys compares what
 * as_typed makes of both sides, which folds different spellings of one keystroke together. They
 * rely on the key being stored in the parser's canonical spelling.
 */
#include "shell/bridge/menus/accelerator.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace keluna::shell::bridge::menus {
namespace {

struct ModifierName {
    std::string_view name;
    Modifier bit;
};

// In the canonical order; aliases after.
constexpr std::array<ModifierName, 6> kModifiers{{
    {"Primary", kPrimary},
    {"Ctrl", kControl},
    {"Shift", kShift},
    {"Alt", kAlt},
    {"Super", kSuper},
    {"Control", kControl},
}};

// "Plus" is spelled out because '+' separates the parts. These spellings end up in
// Accelerator::key, and as_typed compares with "Equal" and "Plus" literally.
constexpr std::array<std::string_view, 27> kNamedKeys{
    "Enter",     "Escape",    "Tab",    "Space",       "Backspace",    "Delete",    "Insert",
    "Home",      "End",       "PageUp", "PageDown",    "Up",           "Down",      "Left",
    "Right",     "Plus",      "Minus",  "Equal",       "Comma",        "Period",    "Slash",
    "Backslash", "Semicolon", "Quote",  "BracketLeft", "BracketRight", "Backquote",
};

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The canonical name of a key, or empty when `part` names none.
std::string key_name(std::string_view part) {
    if (part.size() == 1 && std::isalnum(static_cast<unsigned char>(part[0]))) {
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(part[0]))));
    }
    // Accepts F1 to F24: "f12" becomes "F12", while "F0", "F05" and "F25" name nothing. A lone "F"
    // was already taken as a letter above.
    if (part.size() >= 2 && part.size() <= 3 && (part[0] == 'F' || part[0] == 'f')) {
        int number = 0;
        for (const char c : part.substr(1)) {
            if (!std::isdigit(static_cast<unsigned char>(c))) {
                return {};
            }
            number = number * 10 + (c - '0');
        }
        if (number >= 1 && number <= 24 && part[1] != '0') {
            return "F" + std::to_string(number);
        }
        return {};
    }
    for (const std::string_view name : kNamedKeys) {
        if (equal_ignoring_case(part, name)) {
            return std::string(name);
        }
    }
    return {};
}

bool is_function_key(std::string_view key) {
    return key.size() >= 2 && key[0] == 'F' && std::isdigit(static_cast<unsigned char>(key[1]));
}

Error refusal(std::string_view text, std::string_view why) {
    return Error{"shortcut \"" + std::string(text) + "\" " + std::string(why)};
}

}  // namespace

Result<Accelerator> parse_accelerator(std::string_view text) {
    if (text.size() > kMaxAcceleratorBytes) {
        return Error{"a shortcut has at most " + std::to_string(kMaxAcceleratorBytes) + " bytes"};
    }
    Accelerator accelerator;
    std::string_view rest = text;
    while (true) {
        const std::size_t plus = rest.find('+');
        const std::string_view part = rest.substr(0, plus);
        // Empty text, "Ctrl+" and "Ctrl++K" all end here.
        if (part.empty()) {
            return refusal(text, "has an empty part");
        }
        const auto* modifier = std::find_if(
            kModifiers.begin(), kModifiers.end(),
            [part](const ModifierName& m) { return equal_ignoring_case(part, m.name); });
        if (plus == std::string_view::npos) {
            if (modifier != kModifiers.end()) {
                return refusal(text, "has no key, only modifiers");
            }
            accelerator.key = key_name(part);
            if (accelerator.key.empty()) {
                return refusal(text,
                               "names no key this shell knows: \"" + std::string(part) + "\"");
            }
            break;
        }
        if (modifier == kModifiers.end()) {
            // A key in front of a '+' gets its own message: "K+Ctrl" has more than one key,
            // "Foo+K" an unknown modifier.
            return refusal(text, key_name(part).empty() ? "names no modifier this shell knows: \"" +
                                                              std::string(part) + "\""
                                                        : "has more than one key");
        }
        // Compares bits, not names, so "Ctrl+Control+K" is refused too.
        if ((accelerator.modifiers & modifier->bit) != 0) {
            return refusal(text, "names a modifier twice");
        }
        accelerator.modifiers |= modifier->bit;
        rest.remove_prefix(plus + 1);
    }
    // Shift is not in the mask: "Shift+K" is refused, since it is ordinary typing, while
    // "Shift+F5" passes.
    constexpr std::uint8_t kCommandModifiers = kPrimary | kControl | kAlt | kSuper;
    if ((accelerator.modifiers & kCommandModifiers) == 0 && !is_function_key(accelerator.key)) {
        return refusal(text,
                       "needs Primary, Ctrl, Alt or Super: without them only F1 to F24 "
                       "may be used, so that typing reaches the page");
    }
    return accelerator;
}

std::string accelerator_text(const Accelerator& accelerator) {
    std::string text;
    // Stops before the sixth row, "Control", which shares its bit with "Ctrl" and would write that
    // modifier twice. "shift+control+k" comes back as "Ctrl+Shift+K".
    for (std::size_t i = 0; i < 5; ++i) {
        if ((accelerator.modifiers & kModifiers[i].bit) != 0) {
            text += kModifiers[i].name;
            text += '+';
        }
    }
    return text + accelerator.key;
}

Accelerator as_typed(const Accelerator& accelerator) {
    Accelerator typed = accelerator;
#if !defined(__APPLE__)
    // Off Apple platforms Primary is the Ctrl key, so "Primary+K" and "Ctrl+K" become equal; on
    // Apple they stay apart.
    if ((typed.modifiers & kPrimary) != 0) {
        typed.modifiers = static_cast<std::uint8_t>((typed.modifiers & ~kPrimary) | kControl);
    }
#endif
    // "Ctrl+Shift+Equal" and "Ctrl+Plus" both become Ctrl with "Plus". "Equal" without Shift stays
    // a key of its own.
    if ((typed.modifiers & kShift) != 0 && (typed.key == "Equal" || typed.key == "Plus")) {
        typed.modifiers = static_cast<std::uint8_t>(typed.modifiers & ~kShift);
        typed.key = "Plus";
    }
    return typed;
}

bool same_keys(const Accelerator& a, const Accelerator& b) {
    return as_typed(a) == as_typed(b);
}

}  // namespace keluna::shell::bridge::menus
