// The event listeners that the pages of one web view hold on the shell's event bus. A page
// reaches only the listeners it registered itself, and every one of them goes when its
// document does.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/events.hpp"
#include "shell/result.hpp"

namespace keluna::shell::bridge {

// The most listeners one web view's pages hold at a time, and the longest payload (JSON text)
// a page may emit: together they bound the work of one emission.
inline constexpr std::size_t kMaxListenersPerPage = 64;
inline constexpr std::size_t kMaxEventPayloadBytes = 64 * 1024;

// What the page receives as the listener's identifier; it is also a resource the page holds.
using ListenerId = std::uint64_t;

// Builds the bus handler that carries an event to listener `id` of `document` in the page.
using DeliveryFactory = std::function<EventHandler(const std::string& document, ListenerId id,
                                                   const std::string& event)>;

class PageListeners {
public:
    PageListeners() = default;
    PageListeners(const PageListeners&) = delete;
    PageListeners& operator=(const PageListeners&) = delete;

    // `target`: nullopt hears every emission of the event; a label hears emissions to all and
    // to that label. An error when the pages hold kMaxListenersPerPage listeners already.
    Result<ListenerId> add(EventBus& bus, const std::string& document, const std::string& event,
                           std::optional<std::string> target, const DeliveryFactory& delivery);
    // An error when `id` is not a listener of this web view's pages.
    Status remove(EventBus& bus, ListenerId id);
    void clear(EventBus& bus);

    [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }

private:
    struct Entry {
        ListenerId id;
        EventId bus_id;
        std::string document;
    };
    std::vector<Entry> entries_;
    ListenerId next_id_ = 1;
};

// The JSON text the page's listener receives for one event: {"listener", "event", "payload"};
// the payload as the JSON value it holds, or as a string when it is not JSON text.
[[nodiscard]] std::string event_detail(ListenerId id, std::string_view event,
                                       std::string_view payload);

}  // namespace keluna::shell::bridge
