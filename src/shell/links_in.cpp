/*
 * Turns what reaches the shell from outside into plain values for a caller to act on. There are
 * two separate paths: take_links splits a delivery into kept links and report lines, which
 * write_lines can print, while read_command_line walks the arguments until they end or an option
 * settles the action. The command line's links are only collected, with no check of number, length
 * or encoding, since those bounds live in take_links.
 */
#include "shell/links_in.hpp"

#include <algorithm>

#include "shell/message_text.hpp"
#include "shell/messages.hpp"
#include "url/utf8.hpp"

namespace keluna::shell {
namespace {

std::string links_text(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " link" : " links");
}

// Keeps what follows the last slash, so "/usr/bin/keluna" gives "keluna". An empty name, or one
// that ends in a slash, falls back to the fixed name, so messages always have a program to show.
std::string program_name(std::string_view started_as) {
    const std::size_t slash = started_as.rfind('/');
    if (slash != std::string_view::npos) {
        started_as.remove_prefix(slash + 1);
    }
    return started_as.empty() ? std::string("keluna") : std::string(started_as);
}

}  // namespace

TakenLinks take_links(std::size_t count, const std::function<std::string(std::size_t)>& link_at) {
    TakenLinks taken;
    const std::size_t looked_at = std::min(count, kMaxLinksPerDelivery);
    std::size_t too_long = 0;
    std::size_t longest = 0;
    std::size_t not_utf8 = 0;
    for (std::size_t i = 0; i < looked_at; ++i) {
        std::string link = link_at(i);
        if (link.size() > kMaxLinkBytes) {
            ++too_long;
            // Tracks the longest of the rejected links only, for the report line below.
            longest = std::max(longest, link.size());
        } else if (!url::detail::is_valid_utf8(link)) {
            ++not_utf8;
        } else {
            taken.links.push_back(std::move(link));
        }
    }
    // Links past the bound are never fetched, so they are reported by number alone and do not
    // enter the two counts below.
    if (count > looked_at) {
        taken.dropped.push_back(too_many_links_line(count));
    }
    if (too_long > 0) {
        taken.dropped.push_back("dropped " + links_text(too_long) + " longer than " +
                                std::to_string(kMaxLinkBytes) + " bytes (the longest has " +
                                std::to_string(longest) + ")");
    }
    if (not_utf8 > 0) {
        taken.dropped.push_back("dropped " + links_text(not_utf8) + " that " +
                                (not_utf8 == 1 ? "is" : "are") + " not UTF-8 text");
    }
    return taken;
}

std::string too_many_links_line(std::size_t count) {
    const std::size_t dropped = count > kMaxLinksPerDelivery ? count - kMaxLinksPerDelivery : 0;
    return "dropped " + links_text(dropped) + " of a delivery of " + std::to_string(count) +
           ": at most " + std::to_string(kMaxLinksPerDelivery) + " are taken at a time";
}

TakenLinks take_links(const std::vector<std::string>& links) {
    // Capturing by reference is enough, because the callback is used only before the call returns.
    return take_links(links.size(), [&links](std::size_t i) { return links[i]; });
}

void write_lines(std::FILE* stream, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        write_line(stream, line);
    }
}

CommandLine read_command_line(const std::vector<std::string>& arguments,
                              const PackageInfo& package) {
    CommandLine command;
    // An empty argument list is allowed: the fallback name is used, the loop from 1 does not run,
    // and the action stays run with no links.
    const std::string program = program_name(arguments.empty() ? "" : arguments.front());
    bool options = true;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The size test comes before front(), which must not be called on an empty string. Empty
        // arguments and a lone "-" therefore count as links.
        if (!options || argument.size() < 2 || argument.front() != '-') {
            command.links.push_back(argument);
        } else if (argument == "--") {
            // The marker itself is not a link, but a second "--" after it is, since options are
            // now off.
            options = false;
        } else if (argument == "--version") {
            // Links collected before the option are discarded, so only the run action carries any.
            // The return makes the first deciding option win: "--version --help" prints the
            // version.
            command.links.clear();
            command.action = CommandLine::Action::version;
            command.text = package.name + ' ' + package.version.to_string() + '\n';
            return command;
        } else if (argument == "--help" || argument == "-h") {
            command.links.clear();
            command.action = CommandLine::Action::help;
            command.text = "Usage: " + program + " [LINK...]\n" + package.description + ": the " +
                           package.name +
                           " portal in a window of its own. Links (such as sign-in callbacks)\n"
                           "go to the running instance, which starts when there is none.\n"
                           "\n"
                           "  -h, --help  print this help and exit\n"
                           "  --version   print the version and exit\n"
                           "  --          end of the options: every argument after it is a link\n";
            return command;
        } else {
            command.links.clear();
            command.action = CommandLine::Action::refuse;
            command.exit_status = 2;
            // A bound on the echo: the option may be anything the caller typed.
            std::string shown = argument.substr(0, 64);
            // Without what may be a secret: user info, query and fragment of anything URL-like.
            shown = url::detail::is_valid_utf8(shown) ? text_for_message(shown)
                                                      : std::string("(not UTF-8 text)");
            // The text ends its own line, as the version and help texts do, so passing it to
            // write_line would add an empty line.
            command.text = program + ": unknown option " + shown + " (" + program +
                           " --help lists the options)\n";
            return command;
        }
    }
    return command;
}

}  // namespace keluna::shell
