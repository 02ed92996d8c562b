// The shell's event bus: named events with a text payload, delivered synchronously to the
// listeners registered for them. Facilities publish on it (the deep link event) and the script
// bridge lets pages listen and emit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"

namespace keluna::shell {

using EventId = std::uint32_t;
using EventHandler = std::function<void(std::string_view payload)>;

// Event names: non-empty, made of ASCII letters, digits and "-", "/", ":", "_".
[[nodiscard]] bool is_valid_event_name(std::string_view name) noexcept;

class EventBus {
public:
    // `target` restricts the listener to events emitted to that label; nullopt hears every
    // emission of the name.
    Result<EventId> listen(std::string_view name, std::optional<std::string> target,
                           EventHandler handler);
    void unlisten(EventId id);
    // To every listener of the name, in the order they were registered.
    void emit(std::string_view name, std::string_view payload);
    // To the listeners of the name registered for `target` or for any target.
    void emit_to(std::string_view target, std::string_view name, std::string_view payload);

private:
    struct Listener {
        EventId id;
        std::string name;
        std::optional<std::string> target;
        EventHandler handler;
    };
    void deliver(std::string_view name, const std::string_view* target, std::string_view payload);

    std::vector<Listener> listeners_;
    EventId next_id_ = 1;
};

}  // namespace keluna::shell
