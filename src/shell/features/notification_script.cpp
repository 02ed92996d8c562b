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
        {json_text(kNotificationErrorEvent), json_text(NotificationTracker::kLimit)});
}

std::string notification_error_call(std::string_view title, std::string_view body,
                                    std::string_view tag) {
    const nlohmann::json failed = {{"title", title}, {"body", body}, {"tag", tag}};
    // The detail is the JSON text of the notification, given as a JSON string: data only,
    // whatever the page put in its title.
    return "document.dispatchEvent(new CustomEvent(" + json_text(kNotificationErrorEvent) +
           ", { detail: " + json_text(json_text(failed)) + " }));\n";
}

}  // namespace keluna::shell::features
