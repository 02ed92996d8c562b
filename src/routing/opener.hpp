// The external opener: the one road by which a URL reaches the operating system.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "routing/launch_queue.hpp"
#include "shell/processes.hpp"
#include "url/url.hpp"

namespace keluna {

// The system's default-handler launcher.
struct Launcher {
    std::string program;                 // absolute path; the search path is never consulted
    std::vector<std::string> arguments;  // before the URL
};

// The external opener. Launches run while the event loop goes on, one at a time in the order
// asked and within the limits of LaunchQueue; a failure is written as one line naming the URL
// without its secrets (user info, query, fragment). mailto: links lose their attachments.
class ExternalOpener : public std::enable_shared_from_this<ExternalOpener> {
public:
    using Clock = LaunchQueue::Clock;

    // `processes` must outlive the opener's launches: the application's own does.
    ExternalOpener(Launcher launcher, shell::Processes& processes, std::FILE* messages = stderr,
                   std::function<Clock::time_point()> clock = Clock::now);

    void open(const url::Url& target);

private:
    void pump();
    void ended(std::uint64_t id, const std::vector<std::string>& shown_argv, int wait_status);
    void report(std::string_view shown_url, std::string_view why) const;

    Launcher launcher_;
    shell::Processes& processes_;
    std::FILE* messages_;
    std::function<Clock::time_point()> clock_;
    LaunchQueue queue_;
    // When the earliest call of pump() that is already asked for comes: a launch that may start
    // sooner (the rate allows it before a running launch's hold ends) asks for one of its own.
    std::optional<Clock::time_point> wake_up_at_;
};

// Hands `target` to the opener; the caller learns nothing of the outcome.
void open_in_default_browser(const url::Url& target, ExternalOpener& opener);

}  // namespace keluna
