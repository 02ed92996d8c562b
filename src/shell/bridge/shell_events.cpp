/*
 * Compares a name with the four event names kept for the shell, as exact, case-sensitive matches.
 */
#include "shell/bridge/shell_events.hpp"

#include "shell/deep_link.hpp"

namespace keluna::shell::bridge {

bool is_shell_event(std::string_view name) noexcept {
    return name == kDeepLinkEvent || name == kMenuItemChosenEvent || name == kTrayActivatedEvent ||
           name == kTrayItemChosenEvent;
}

}  // namespace keluna::shell::bridge
