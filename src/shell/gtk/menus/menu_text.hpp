// How a menu item's text and keys are written for GTK's menus and for the desktop's panel
// (DBusMenu): both read "_" as the mark of a mnemonic, and each names keys its own way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/bridge/menus/accelerator.hpp"

namespace keluna::shell::gtk {

// `text` shown as it is: every "_" doubled, so that none marks a mnemonic.
[[nodiscard]] std::string label_text(std::string_view text);

// GTK's accelerator strings for the shortcut ("<Primary><Shift>b"): the first is the one
// shown beside the item; a key that the keypad has too follows with its keypad twin
// ("<Primary>KP_Add" after "<Primary>plus"), so that either key presses it.
[[nodiscard]] std::vector<std::string> gtk_accelerators(
    const bridge::menus::Accelerator& accelerator);

// The shortcut as DBusMenu's "shortcut" property lists one key press: the modifiers
// ("Control", "Shift", "Alt", "Super"), then the key's name ("b", "F5", "plus").
[[nodiscard]] std::vector<std::string> panel_shortcut(
    const bridge::menus::Accelerator& accelerator);

}  // namespace keluna::shell::gtk
