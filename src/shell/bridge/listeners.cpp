#include "shell/bridge/listeners.hpp"

#include <nlohmann/json.hpp>

#include "shell/bridge/arguments.hpp"
#include "shell/text/output.hpp"

namespace keluna::shell::bridge {

EventHandler bounded_delivery(ListenerId id, const std::string& event, EventHandler deliver) {
    // Pages emit at most kMaxEventPayloadBytes; the shell's own events (a delivery of links)
    // can be larger, and would be copied into the page once for each of its listeners.
    return [id, event, deliver = std::move(deliver)](std::string_view payload) {
        if (payload.size() > kMaxEventPayloadBytes) {
            text::write_line(stderr, "event \"" + event + "\" not delivered to listener " +
                                         std::to_string(id) + " of the page: its payload has " +
                                         std::to_string(payload.size()) + " bytes, more than " +
                                         std::to_string(kMaxEventPayloadBytes));
            return;
        }
        deliver(payload);
    };
}

std::string event_detail(ListenerId id, std::string_view event, std::string_view payload) {
    nlohmann::json detail = nlohmann::json::object();
    detail["listener"] = id;
    detail["event"] = std::string(event);
    // Called once for each listener of an emission: the payload is checked without building
    // it and, when it is JSON text, spliced in as it is (a byte order mark would not splice).
    if (payload.starts_with("\xEF\xBB\xBF") || !is_json_within(payload, kMaxMessageDepth)) {
        detail["payload"] = std::string(payload);
        return to_json_text(detail);
    }
    std::string text = to_json_text(detail);
    text.pop_back();  // the closing brace
    text += ",\"payload\":";
    text += payload;
    text += '}';
    return text;
}

}  // namespace keluna::shell::bridge
