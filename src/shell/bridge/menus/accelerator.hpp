// Keyboard shortcuts of a page's menu items, as pages write them: modifiers and one key joined
// by "+", such as "Primary+Shift+B" or "F6". "Primary" is the platform's usual command key
// (Control here, Command on macOS).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace keluna::shell::bridge::menus {

inline constexpr std::size_t kMaxAcceleratorBytes = 64;

enum Modifier : std::uint8_t {
    kPrimary = 1 << 0,
    kControl = 1 << 1,
    kShift = 1 << 2,
    kAlt = 1 << 3,
    kSuper = 1 << 4,
};

struct Accelerator {
    std::uint8_t modifiers = 0;  // Modifier bits
    // "A" to "Z", "0" to "9", "F1" to "F24", or one of the named keys (accelerator.cpp).
    std::string key;

    bool operator==(const Accelerator&) const = default;
};

// Names are read without regard to case ("ctrl+shift+b"); "Control" may stand for "Ctrl".
// Refused: an empty part, an unknown name, a modifier given twice, no key or two keys, and a
// key other than F1 to F24 without Primary, Ctrl, Alt or Super, which would take typing away
// from the page.
[[nodiscard]] Result<Accelerator> parse_accelerator(std::string_view text);

// The canonical text: modifiers in the order Primary, Ctrl, Shift, Alt, Super, then the key.
[[nodiscard]] std::string accelerator_text(const Accelerator& accelerator);

// The shortcut as the keyboard produces it on this system: Primary is Control, and a key
// that the common layouts type with Shift stands without it for what it types. Shift+Equal
// types "+" on a US keyboard, where Plus itself needs Shift: both are Plus.
[[nodiscard]] Accelerator as_typed(const Accelerator& accelerator);

// Whether the two press the same keys on this system, as the keyboard produces them.
[[nodiscard]] bool same_keys(const Accelerator& a, const Accelerator& b);

}  // namespace keluna::shell::bridge::menus
