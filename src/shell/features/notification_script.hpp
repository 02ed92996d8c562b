// The page script that gives a page's notification its "error" event when the desktop could
// not show it, leaves the page's images out of its notifications and tells the page of a
// permission taken back (features/scripts/notification_errors.js, compiled in at build time),
// and the calls by which the shell tells it. The engine tells pages of shown, clicked and
// closed notifications itself, but has no way to tell of a failed one, nor of a permission
// taken back from a running web process.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace keluna::shell::features {

// The event on the document by which the shell tells the page script of a failure.
inline constexpr std::string_view kNotificationErrorEvent = "keluna-notification-error";
// The event by which the shell tells the page script that notifications are no longer allowed.
inline constexpr std::string_view kNotificationDeniedEvent = "keluna-notifications-denied";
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

// The script that tells the page script that notifications are no longer allowed: for the
// running page (from kNotificationWorld), and as a page script added after the page script
// above, for the pages that load later.
[[nodiscard]] std::string notification_denied_call();

// features/scripts/notification_errors.js as it is: a function of the failure event's name, of
// how many notifications it follows and of the denial event's name.
[[nodiscard]] std::string_view notification_errors_function() noexcept;

}  // namespace keluna::shell::features
