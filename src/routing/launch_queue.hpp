// The order and pace of launches of the default-handler launcher. Pages decide how often they
// ask (a loop of window.open, hundreds of frames), so the window keeps its own limits: one
// launch at a time in the order asked, at most four starts in any second, at most eight
// waiting; what comes beyond that is dropped and counted.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace keluna {

// One launch: the command line, and the URL as messages name it.
struct Launch {
    std::vector<std::string> argv;
    std::string shown_url;
};

class LaunchQueue {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t kMostWaiting = 8;
    static constexpr std::size_t kMostStartsPerSecond = 4;
    // A launcher may run as long as the thing it opens (a browser started in the foreground):
    // after this long it no longer holds back the launches behind it.
    static constexpr Clock::duration kLongestHold = std::chrono::seconds(5);

    struct Started {
        std::uint64_t id;
        Launch launch;
    };

    // Adds a launch at the end; false when eight are already waiting and it was dropped.
    bool push(Launch launch);

    // The launch to start at `now`, if one may: none is running (or the running one has held
    // the queue for kLongestHold), and fewer than four started in the second before `now`.
    std::optional<Started> start(Clock::time_point now);

    // When start() may next give a launch, if one is waiting.
    [[nodiscard]] std::optional<Clock::time_point> next_start(Clock::time_point now) const;

    // The launch `id` has ended.
    void ended(std::uint64_t id);

    // How many launches were dropped since the last call.
    std::size_t take_dropped();

    [[nodiscard]] bool empty() const { return waiting_.empty(); }

private:
    std::deque<Launch> waiting_;
    std::deque<Clock::time_point> recent_starts_;  // within the last second
    std::optional<std::uint64_t> running_;
    Clock::time_point running_since_{};
    std::uint64_t next_id_ = 1;
    std::size_t dropped_ = 0;
};

}  // namespace keluna
