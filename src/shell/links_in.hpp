// What the shell takes of the links that reach it from outside: the command line of a start,
// and deliveries from the system (any program on the session bus can make one). Engine-neutral,
// so that every backend applies the same bounds with the same messages.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/settings.hpp"

namespace keluna::shell {

// At most this many links are taken from one delivery, and a link is at most this long; the
// sign-in callback is one link of a few hundred bytes.
inline constexpr std::size_t kMaxLinksPerDelivery = 64;
inline constexpr std::size_t kMaxLinkBytes = 64 * 1024;

struct TakenLinks {
    std::vector<std::string> links;    // in the order delivered
    std::vector<std::string> dropped;  // one line for each kind of link dropped, saying how many
};

// Applies the bounds to one delivery of `count` links. `link_at(i)` is asked only for the first
// kMaxLinksPerDelivery, so the work does not grow with the delivery. Links that are too long or
// not UTF-8 are dropped; the others keep their order.
[[nodiscard]] TakenLinks take_links(std::size_t count,
                                    const std::function<std::string(std::size_t)>& link_at);
[[nodiscard]] TakenLinks take_links(const std::vector<std::string>& links);

// The line for a delivery of `count` links, more than kMaxLinksPerDelivery, of which the
// first kMaxLinksPerDelivery are taken.
[[nodiscard]] std::string too_many_links_line(std::size_t count);

// Writes each line to `stream`, each in one write.
void write_lines(std::FILE* stream, const std::vector<std::string>& lines);

// The command line of a start: options, then the links to deliver.
struct CommandLine {
    enum class Action { run, version, help, refuse };
    Action action = Action::run;
    std::vector<std::string> links;  // for run
    std::string text;                // for version and help (standard output), refuse (error)
    int exit_status = 0;             // for version, help and refuse
};

// `arguments[0]` is the program as started. Options: --help, --version; "--" ends them; any
// other argument that starts with "-" (and is not "-" alone) is refused with exit status 2.
[[nodiscard]] CommandLine read_command_line(const std::vector<std::string>& arguments,
                                            const PackageInfo& package);

}  // namespace keluna::shell
