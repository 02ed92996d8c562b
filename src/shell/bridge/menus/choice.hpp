// The user's choice of an item of a page's menu, in the menu bar, a pop-up or a tray icon's
// menu: what it changes (a check item turns over) and what the page's listeners hear
// (shell_events.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/bridge/menus/tree.hpp"
#include "shell/bridge/resource_id.hpp"

namespace keluna::shell::bridge::menus {

enum class ChoiceSource : std::uint8_t { menu_bar, popup, tray };

// The tray icon whose menu the item was chosen from.
struct ChoiceTray {
    ResourceId id = 0;
    std::string_view identifier;
};

struct ChoiceEvent {
    std::string_view name;
    std::string payload;  // JSON text
};

// Carries out the choice of `item` and answers the event to emit; none where the item cannot be
// chosen (released or disabled since the menu was shown, or of a kind the page does not hear).
[[nodiscard]] std::optional<ChoiceEvent> choose(Tree& tree, ResourceId item, ChoiceSource source,
                                                const std::optional<ChoiceTray>& tray);

}  // namespace keluna::shell::bridge::menus
