#include "shell/features/notification_script.hpp"

#include <nlohmann/json.hpp>

#include "shell/bridge/arguments.hpp"
#include "shell/text/script_call.hpp"

namespace keluna::shell::features {

std::string notification_errors_script() {
    return text::script_call(notification_errors_function(),
                             {bridge::to_json_text(kNotificationErrorEvent),
                              bridge::to_json_text(kNotificationsFollowedInPage),
                              bridge::to_json_text(kNotificationDeniedEvent)});
}

std::string notification_denied_call() {
    return "document.dispatchEvent(new Event(" + bridge::to_json_text(kNotificationDeniedEvent) +
           "));\n";
}

std::string notification_error_call(std::string_view title, std::string_view body,
                                    std::string_view tag) {
    const nlohmann::json failed = {{"title", title}, {"body", body}, {"tag", tag}};
    // The detail is the JSON text of the notification, given as a JSON string: data only,
    // whatever the page put in its title.
    return "document.dispatchEvent(new CustomEvent(" +
           bridge::to_json_text(kNotificationErrorEvent) +
           ", { detail: " + bridge::to_json_text(bridge::to_json_text(failed)) + " }));\n";
}

}  // namespace keluna::shell::features
