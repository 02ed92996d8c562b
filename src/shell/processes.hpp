// Programs of the system, started without waiting for them: the event loop goes on while they
// run, and hears when they end.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace keluna::shell {

class Processes {
public:
    virtual ~Processes() = default;

    // Starts argv[0], by its path, with `argv` as its arguments, the application's environment
    // and working directory, and the standard streams on the null device. Gives the operating
    // system's error number when it could not be started; otherwise `ended` is called later,
    // on the event-loop thread, with the wait status of its end.
    virtual std::optional<int> start(const std::vector<std::string>& argv,
                                     std::function<void(int wait_status)> ended) = 0;

    // Calls `callback` once, on the event-loop thread, after `delay`.
    virtual void call_later(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
};

}  // namespace keluna::shell
