#include "shell/features/notification_script.hpp"

#include <nlohmann/json.hpp>

#include "shell/features/notifications.hpp"
#include "shell/text/script_call.hpp"

namespace keluna::shell::features {
namespace {

std::string json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string notification_errors_script() {
    return text::script_call(
        notification_errors_function(),
        {json_text(kNotificationErrorHook), json_text(NotificationTracker::kLimit)});
}

std::string notification_error_call(std::string_view title, std::string_view body,
                                    std::string_view tag) {
    return text::script_call("window." + std::string(kNotificationErrorHook),
                             {json_text(title), json_text(body), json_text(tag)});
}

}  // namespace keluna::shell::features
