#include "routing/opener.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "lib/messages.hpp"

extern char** environ;

namespace keluna {
namespace {

// What the opener may hand to the system at all: the web, and the communication handlers,
// "facetime-audio" included. Wider than the navigation policy's list (which chooses what
// leaves the window), because new-window requests and clicks on links of other hosts arrive
// here too; the application's own schemes are added by the launcher's configuration.
constexpr std::array<std::string_view, 7> kHandedSchemes{"http", "https",    "mailto",        "tel",
                                                         "sms",  "facetime", "facetime-audio"};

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

// Spawns `argv[0]` with the standard streams on the null device and waits for it. On failure
// gives the error text; on success an empty optional.
std::optional<std::string> launch_and_wait(const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t actions;
    if (int error = posix_spawn_file_actions_init(&actions); error != 0) {
        return os_error_text(error);
    }
    int error = 0;
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (error == 0) {
            error = posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                                     fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
        }
    }
    std::vector<char*> raw;
    raw.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
        raw.push_back(const_cast<char*>(arg.c_str()));
    }
    raw.push_back(nullptr);

    pid_t pid = -1;
    if (error == 0) {
        error = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return os_error_text(error);
    }

    int status = 0;
    while (waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR) {
            return os_error_text(errno);
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return std::nullopt;
    }
    std::string text = "Launcher";
    for (const std::string& arg : argv) {
        text += ' ';
        text += quoted(arg);
    }
    text += " failed with ";
    text += exit_description(status);
    return text;
}

}  // namespace

bool is_handed_to_system(std::string_view scheme, std::span<const std::string> own_schemes) {
    return std::find(kHandedSchemes.begin(), kHandedSchemes.end(), scheme) !=
               kHandedSchemes.end() ||
           std::find(own_schemes.begin(), own_schemes.end(), scheme) != own_schemes.end();
}

void open_in_default_browser(const url::Url& target, const Launcher& launcher,
                             std::FILE* messages) {
    const std::string_view href = target.href();
    std::optional<std::string> failure;
    if (!is_handed_to_system(target.scheme(), launcher.own_schemes)) {
        failure = "the scheme \"" + std::string(target.scheme()) + "\" is not handed to the system";
    } else {
        std::vector<std::string> argv;
        argv.reserve(launcher.arguments.size() + 2);
        argv.emplace_back(launcher.program);
        argv.insert(argv.end(), launcher.arguments.begin(), launcher.arguments.end());
        argv.emplace_back(href);
        failure = launch_and_wait(argv);
    }
    if (failure) {
        std::string text = "could not open ";
        text += href;
        text += " in the default browser: ";
        text += *failure;
        write_line(messages, text);
    }
}

}  // namespace keluna
