// The page script that gives a page's notification its "error" event when the desktop could
// not show it (features/scripts/notification_errors.js, compiled in at build time), and the
// call by which the shell says so. The engine tells pages of shown, clicked and closed
// notifications itself, but has no way to tell of a failed one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace keluna::shell::features {

// The event on the document by which the shell tells the page script of a failure.
inline constexpr std::string_view kNotificationErrorEvent = "keluna-notification-error";
// The script world the shell tells it from: one the page cannot reach.
inline constexpr const char* kNotificationWorld = "keluna-notifications";
// How many of the page's notifications the script follows for their "error", the oldest
// forgotten first: more than the desktop shows at once (a failure can come for one that the
// desktop already let go).
inline constexpr std::size_t kNotificationsFollowedInPage = 64;

// The page script (page world, top frame, document start).
[[nodiscard]] std::string notification_errors_script();

// The script, for kNotificationWorld, that fires "error" on the page's notification of that
// title, body and tag (as the engine gives them); it does nothing in a page that has no such
// notification.
[[nodiscard]] std::string notification_error_call(std::string_view title, std::string_view body,
                                                  std::string_view tag);

// features/scripts/notification_errors.js as it is: a function of the event's name and of how
// many notifications it follows.
[[nodiscard]] std::string_view notification_errors_function() noexcept;

}  // namespace keluna::shell::features
