// The launch queue's order and pace, on a clock the test moves.
#include <gtest/gtest.h>

#include <string>

#include "routing/launch_queue.hpp"

namespace keluna {
namespace {

using namespace std::chrono_literals;
using Clock = LaunchQueue::Clock;

// The number ends up in the URL, so a test can tell from url_of which launch was started.
Launch launch(int n) {
    return {{"/usr/bin/xdg-open", "https://site.example/" + std::to_string(n)}, ""};
}

// Reads the last argument, which is where launch() puts the URL. An empty result becomes "none",
// so one string comparison covers both outcomes.
std::string url_of(const std::optional<LaunchQueue::Started>& started) {
    return started ? started->launch.argv.back() : "none";
}

TEST(LaunchQueue, OneAtATimeInTheOrderAsked) {
    LaunchQueue queue;
    const Clock::time_point t0{};
    ASSERT_TRUE(queue.push(launch(1)));
    ASSERT_TRUE(queue.push(launch(2)));
    auto first = queue.start(t0);
    EXPECT_EQ(url_of(first), "https://site.example/1");
    // The second waits for the first to end, however long the first takes up to the limit.
    EXPECT_EQ(url_of(queue.start(t0 + 2s)), "none");
    // The hold counts from the start at t0, not from the moment of asking, so asking at t0 + 2s
    // does not push it back.
    EXPECT_EQ(queue.next_start(t0 + 2s), t0 + LaunchQueue::kLongestHold);
    queue.ended(first->id);
    EXPECT_EQ(url_of(queue.start(t0 + 2s)), "https://site.example/2");
    // The second launch is still running here, but nothing waits behind it, so there is no next
    // start to name.
    EXPECT_EQ(queue.next_start(t0 + 2s), std::nullopt);
}

TEST(LaunchQueue, ALauncherThatNeverEndsHoldsTheQueueOnlySoLong) {
    LaunchQueue queue;
    const Clock::time_point t0{};
    queue.push(launch(1));
    queue.push(launch(2));
    auto first = queue.start(t0);
    // The limit is exact: 1 ms before it the second launch still waits, and at the limit itself it
    // starts, though ended() was never called for the first.
    EXPECT_EQ(url_of(queue.start(t0 + LaunchQueue::kLongestHold - 1ms)), "none");
    auto second = queue.start(t0 + LaunchQueue::kLongestHold);
    EXPECT_EQ(url_of(second), "https://site.example/2");
    // The first ending late does not free the second's place.
    queue.push(launch(3));
    // Ends are matched by id. Were any end to free the place, the third launch would start here
    // beside the second.
    queue.ended(first->id);
    EXPECT_EQ(url_of(queue.start(t0 + LaunchQueue::kLongestHold + 1ms)), "none");
    queue.ended(second->id);
    EXPECT_EQ(url_of(queue.start(t0 + LaunchQueue::kLongestHold + 1ms)), "https://site.example/3");
}

TEST(LaunchQueue, AtMostFourStartsInAnySecond) {
    LaunchQueue queue;
    const Clock::time_point t0{};
    for (int n = 1; n <= 6; ++n) {
        queue.push(launch(n));
    }
    std::vector<Clock::time_point> starts;
    Clock::time_point now = t0;
    // The clock moves only when start() gives nothing. Launches 1 to 4 start at t0, the fifth is
    // held back, next_start() gives t0 + 1s, and 5 and 6 start then.
    while (!queue.empty()) {
        auto started = queue.start(now);
        if (started) {
            starts.push_back(now);
            queue.ended(started->id);  // launchers that end at once
            continue;
        }
        now = *queue.next_start(now);
    }
    EXPECT_EQ(starts, (std::vector<Clock::time_point>{t0, t0, t0, t0, t0 + 1s, t0 + 1s}));
}

TEST(LaunchQueue, BeyondEightWaitingLaunchesAreDroppedAndCounted) {
    LaunchQueue queue;
    for (int n = 1; n <= 8; ++n) {
        EXPECT_TRUE(queue.push(launch(n)));
    }
    for (int n = 9; n <= 1000; ++n) {
        EXPECT_FALSE(queue.push(launch(n)));
    }
    // 1000 pushes less the 8 that found room make 992. Taking the count also resets it, so the
    // second call gives 0.
    EXPECT_EQ(queue.take_dropped(), 992u);
    EXPECT_EQ(queue.take_dropped(), 0u);
    // Room again once one has started.
    queue.start(Clock::time_point{});
    EXPECT_TRUE(queue.push(launch(1001)));
    EXPECT_FALSE(queue.push(launch(1002)));
}

}  // namespace
}  // namespace keluna
