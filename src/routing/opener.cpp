/*
 * Turns URLs into launcher processes. open() checks the scheme, builds the command line and queues
 * it; pump() starts what the queue allows and runs again when a process ends or a timer fires. The
 * callbacks hold weak pointers, so a launch still running does not keep the opener alive. For them
 * to reach it, the opener must be owned by a std::shared_ptr.
 */
#include "routing/opener.hpp"

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "routing/mail_link.hpp"
#include "shell/links/schemes.hpp"
#include "shell/text/message_text.hpp"
#include "shell/text/output.hpp"

namespace keluna {
namespace {

std::string os_error_text(int error) {
    return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    out.append(text);
    out.push_back('"');
    return out;
}

// Takes the raw wait status, not an exit code: on Linux 256 means exit status 1, while 9 means
// death by signal 9.
std::string exit_description(int status) {
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = strsignal(signal);
        return "signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : "");
    }
    return "wait status " + std::to_string(status);
}

std::string launcher_failure(const std::vector<std::string>& shown_argv, int wait_status) {
    std::string text = "Launcher";
    for (const std::string& arg : shown_argv) {
        text += ' ';
        text += quoted(arg);
    }
    text += " failed with ";
    text += exit_description(wait_status);
    return text;
}

}  // namespace

ExternalOpener::ExternalOpener(Launcher launcher, shell::Processes& processes, std::FILE* messages,
                               std::function<Clock::time_point()> clock)
    : launcher_(std::move(launcher)),
      processes_(processes),
      messages_(messages),
      clock_(std::move(clock)) {}

void ExternalOpener::report(std::string_view shown_url, std::string_view why) const {
    std::string text = "could not open ";
    text += shown_url;
    text += " in the default browser: ";
    text += why;
    shell::text::write_line(messages_, text);
}

void ExternalOpener::open(const url::Url& target) {
    if (!shell::links::is_handed_to_system(target.scheme())) {
        report(shell::text::url_for_message(target),
               "the scheme \"" + shell::text::cut_for_message(target.scheme()) +
                   "\" is not handed to the system");
        return;
    }
    const url::Url handed = without_attachments(target);
    Launch launch;
    launch.argv.reserve(launcher_.arguments.size() + 2);
    launch.argv.push_back(launcher_.program);
    launch.argv.insert(launch.argv.end(), launcher_.arguments.begin(), launcher_.arguments.end());
    // The URL must stay the last argument: pump() replaces the last one with the shown form for
    // messages.
    launch.argv.emplace_back(handed.href());
    launch.shown_url = shell::text::url_for_message(handed);
    (void)queue_.push(std::move(launch));  // a dropped one is counted, and told once
    pump();
}

void ExternalOpener::pump() {
    // One reading of the clock serves the whole pass, so the starts and the delay of the timer are
    // reckoned from the same moment.
    const auto now = clock_();
    while (auto started = queue_.start(now)) {
        std::vector<std::string> shown = started->launch.argv;
        // Only this copy is changed; the process still gets the full URL, while a failure message
        // quotes the shown one.
        shown.back() = started->launch.shown_url;
        const std::uint64_t id = started->id;
        std::weak_ptr<ExternalOpener> self = weak_from_this();
        const auto error =
            processes_.start(started->launch.argv, [self, id, shown](int wait_status) {
                if (auto opener = self.lock()) {
                    opener->ended(id, shown, wait_status);
                }
            });
        if (error) {
            report(started->launch.shown_url, os_error_text(*error));
            // Frees the slot so that the loop can try the next launch at once. The failed attempt
            // still counts towards the starts of this second.
            queue_.ended(id);
        }
    }
    // Asks for a timer only if none is pending or this one is due sooner, so repeated calls do not
    // pile up timers for the same moment.
    if (const auto next = queue_.next_start(now); next && (!wake_up_at_ || *next < *wake_up_at_)) {
        wake_up_at_ = *next;
        std::weak_ptr<ExternalOpener> self = weak_from_this();
        // Rounded up, 250.4 ms becomes 251 ms; rounding down would wake before start() may give a
        // launch.
        processes_.call_later(std::chrono::ceil<std::chrono::milliseconds>(*next - now),
                              [self, at = *next] {
                                  if (auto opener = self.lock()) {
                                      // A timer overtaken by an earlier one still fires. It must
                                      // not clear the time of another pending timer, so it only
                                      // pumps.
                                      if (opener->wake_up_at_ == at) {
                                          opener->wake_up_at_.reset();
                                      }
                                      opener->pump();
                                  }
                              });
    }
    // Waiting for the queue to drain makes one line of a burst: of 20 requests made while the
    // first launch runs, 8 wait and 11 are dropped, told together.
    if (queue_.empty()) {
        if (const std::size_t dropped = queue_.take_dropped(); dropped > 0) {
            shell::text::write_line(messages_, "too many requests to open links: " +
                                                   std::to_string(dropped) + " dropped");
        }
    }
}

void ExternalOpener::ended(std::uint64_t id, const std::vector<std::string>& shown_argv,
                           int wait_status) {
    // The slot must be freed before pump() below, or the next launch would wait for the hold to
    // expire.
    queue_.ended(id);
    if (!(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0)) {
        report(shown_argv.back(), launcher_failure(shown_argv, wait_status));
    }
    pump();
}

void open_in_default_browser(const url::Url& target, ExternalOpener& opener) {
    opener.open(target);
}

}  // namespace keluna
