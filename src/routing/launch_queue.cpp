/*
 * Paces launches by count and time. push() fills the back of the queue, start() takes from its
 * front when next_start() allows it, and ended() frees the running slot. The caller passes the
 * time in, and the deque of starts relies on it never going backwards.
 */
#include "routing/launch_queue.hpp"

#include <algorithm>
#include <utility>

namespace keluna {
namespace {

constexpr auto kSecond = std::chrono::seconds(1);

}  // namespace

bool LaunchQueue::push(Launch launch) {
    if (waiting_.size() >= kMostWaiting) {
        ++dropped_;
        return false;
    }
    waiting_.push_back(std::move(launch));
    return true;
}

std::optional<LaunchQueue::Clock::time_point> LaunchQueue::next_start(Clock::time_point now) const {
    if (waiting_.empty()) {
        return std::nullopt;
    }
    Clock::time_point when = now;
    if (running_) {
        when = std::max(when, running_since_ + kLongestHold);
    }
    // The oldest of the last four starts leaves the one-second window first.
    const auto in_window = std::count_if(recent_starts_.begin(), recent_starts_.end(),
                                         [now](Clock::time_point t) { return now - t < kSecond; });
    if (static_cast<std::size_t>(in_window) >= kMostStartsPerSecond) {
        // With starts at 0.0, 0.3, 0.5 and 0.9 s and now at 0.95 s, the fourth from the end is
        // 0.0, so the next may come at 1.0 s.
        when =
            std::max(when, recent_starts_[recent_starts_.size() - kMostStartsPerSecond] + kSecond);
    }
    return when;
}

std::optional<LaunchQueue::Started> LaunchQueue::start(Clock::time_point now) {
    while (!recent_starts_.empty() && now - recent_starts_.front() >= kSecond) {
        recent_starts_.pop_front();
    }
    const auto when = next_start(now);
    if (!when || *when > now) {
        return std::nullopt;
    }
    Started started{next_id_++, std::move(waiting_.front())};
    waiting_.pop_front();
    recent_starts_.push_back(now);
    running_ = started.id;
    running_since_ = now;
    return started;
}

void LaunchQueue::ended(std::uint64_t id) {
    // A launch held past kLongestHold may end after its successor started; its id no longer
    // matches then, and the successor keeps the slot.
    if (running_ == id) {
        running_.reset();
    }
}

std::size_t LaunchQueue::take_dropped() {
    return std::exchange(dropped_, 0);
}

}  // namespace keluna
