#include "shell/bridge/listeners.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "shell/bridge/arguments.hpp"

namespace keluna::shell::bridge {

Result<ListenerId> PageListeners::add(EventBus& bus, const std::string& document,
                                      const std::string& event, std::optional<std::string> target,
                                      const DeliveryFactory& delivery) {
    const ListenerId id = next_id_;
    auto bus_id = bus.listen(event, std::move(target), delivery(document, id, event));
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
    nlohmann::json value = nlohmann::json::parse(payload, nullptr, false);
    if (value.is_discarded() || !depth_within(value, kMaxMessageDepth)) {
        detail["payload"] = std::string(payload);
    } else {
        detail["payload"] = std::move(value);
    }
    return to_json_text(detail);
}

}  // namespace keluna::shell::bridge
