// The event listeners that the pages of one web view hold on the shell's event bus (kept with
// the page's other resources, resources.hpp), and what a listener in the page receives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "shell/bridge/resource_id.hpp"
#include "shell/events.hpp"

namespace keluna::shell::bridge {

// The most listeners one web view's pages hold at a time, and the longest payload (JSON text)
// a page may emit: together they bound the work of one emission.
inline constexpr std::size_t kMaxListenersPerPage = 64;
inline constexpr std::size_t kMaxEventPayloadBytes = 64 * 1024;

// What the page receives as the listener's identifier; it is also a resource the page holds.
using ListenerId = ResourceId;

// Builds the bus handler that carries an event to listener `id` of `document` in the page.
using DeliveryFactory = std::function<EventHandler(const std::string& document, ListenerId id,
                                                   const std::string& event)>;

// The bus handler of listener `id`: `deliver`, for payloads within kMaxEventPayloadBytes.
[[nodiscard]] EventHandler bounded_delivery(ListenerId id, const std::string& event,
                                            EventHandler deliver);

// The JSON text the page's listener receives for one event: {"listener", "event", "payload"};
// the payload as the JSON value it holds, or as a string when it is not JSON text.
[[nodiscard]] std::string event_detail(ListenerId id, std::string_view event,
                                       std::string_view payload);

}  // namespace keluna::shell::bridge
