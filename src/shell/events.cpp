/*
 * Keeps the listeners in one vector in order of registration and calls the matching ones on the
 * emitter's own stack. emit() and emit_to() share deliver(), where a null target means that
 * listeners are chosen by name alone.
 */
#include "shell/events.hpp"

#include <algorithm>

namespace keluna::shell {

bool is_valid_event_name(std::string_view name) noexcept {
    if (name.empty()) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '/' || c == ':' || c == '_';
    });
}

Result<EventId> EventBus::listen(std::string_view name, std::optional<std::string> target,
                                 EventHandler handler) {
    if (!is_valid_event_name(name)) {
        return Error{"invalid event name \"" + std::string(name) + "\""};
    }
    // Numbers count up from 1 and are not given back by unlisten(), so an old number does not soon
    // name a new listener.
    const EventId id = next_id_++;
    listeners_.push_back({id, std::string(name), std::move(target), std::move(handler)});
    return id;
}

void EventBus::unlisten(EventId id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void EventBus::emit(std::string_view name, std::string_view payload) {
    deliver(name, nullptr, payload);
}

void EventBus::emit_to(std::string_view target, std::string_view name, std::string_view payload) {
    deliver(name, &target, payload);
}

void EventBus::deliver(std::string_view name, const std::string_view* target,
                       std::string_view payload) {
    // Handlers may listen or unlisten while they run, so deliver to a snapshot.
    std::vector<EventHandler> handlers;
    for (const Listener& l : listeners_) {
        if (l.name != name) {
            continue;
        }
        // With target "main", listeners for "main" and those without a target pass; one for "side"
        // is skipped.
        if (target != nullptr && l.target.has_value() && *l.target != *target) {
            continue;
        }
        handlers.push_back(l.handler);
    }
    // A handler unlistened during this round still runs if it was copied, and one added now waits
    // for the next emission.
    for (const EventHandler& handler : handlers) {
        handler(payload);
    }
}

}  // namespace keluna::shell
