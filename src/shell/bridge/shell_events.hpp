// The events the shell emits to pages on the event bus, besides the deep link event: what the
// user did with a page's menus and tray icons. Each goes to the listeners of the window whose
// page made the menu or icon; the payload is a JSON object (docs/bridge.md gives its fields).
#pragma once

#include <string_view>

namespace keluna::shell::bridge {

// An item of a page's menu chosen in the menu bar or a pop-up:
// {"item", "action", "checked", "source": "menu_bar" | "popup"}.
inline constexpr std::string_view kMenuItemChosenEvent = "menus://item-chosen";
// A tray icon clicked: {"tray", "identifier", "activation": "primary" | "secondary", "x", "y"}.
inline constexpr std::string_view kTrayActivatedEvent = "tray://activated";
// An item of a tray icon's menu chosen: {"tray", "identifier", "item", "action", "checked"}.
inline constexpr std::string_view kTrayItemChosenEvent = "tray://item-chosen";

// Whether only the shell emits `name`: a page that emitted it would pose as the user or the
// system.
[[nodiscard]] bool is_shell_event(std::string_view name) noexcept;

}  // namespace keluna::shell::bridge
