#include "shell/bridge/listeners.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "shell/bridge/arguments.hpp"
#include "shell/text/output.hpp"

namespace keluna::shell::bridge {

Result<ListenerId> PageListeners::add(EventBus& bus, const std::string& document,
                                      const std::string& event, std::optional<std::string> target,
                                      const DeliveryFactory& delivery) {
    if (entries_.size() >= kMaxListenersPerPage) {
        return Error{"the page holds " + std::to_string(kMaxListenersPerPage) +
                     " listeners, the most it may; remove one before adding another"};
    }
    const ListenerId id = next_id_;
    // Pages emit at most kMaxEventPayloadBytes; the shell's own events (a delivery of links)
    // can be larger, and would be copied into the page once for each of its listeners.
    auto bus_id = bus.listen(
        event, std::move(target),
        [id, event, deliver = delivery(document, id, event)](std::string_view payload) {
            if (payload.size() > kMaxEventPayloadBytes) {
                text::write_line(stderr, "event \"" + event + "\" not delivered to listener " +
                                             std::to_string(id) + " of the page: its payload has " +
                                             std::to_string(payload.size()) + " bytes, more than " +
                                             std::to_string(kMaxEventPayloadBytes));
                return;
            }
            deliver(payload);
        });
    if (!bus_id) {
        return bus_id.error();
    }
    ++next_id_;
    entries_.push_back({id, bus_id.value(), document});
    return id;
}

Status PageListeners::remove(EventBus& bus, ListenerId id) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [id](const Entry& entry) { return entry.id == id; });
    if (found == entries_.end()) {
        return Error{"this page holds no listener " + std::to_string(id)};
    }
    bus.unlisten(found->bus_id);
    entries_.erase(found);
    return {};
}

void PageListeners::clear(EventBus& bus) {
    for (const Entry& entry : entries_) {
        bus.unlisten(entry.bus_id);
    }
    entries_.clear();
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
