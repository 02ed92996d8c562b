/*
 * Sorts the arguments into links and options in one pass. The first option that asks for the
 * version or the help, or that is unknown, settles the result: the links gathered so far are
 * dropped and later arguments are not read. Without one, the command keeps its default action and
 * carries the links in their order.
 */
#include "shell/links/command_line.hpp"

#include "shell/text/message_text.hpp"
#include "url/unicode.hpp"

namespace keluna::shell::links {
namespace {

// The part after the last slash: "/usr/bin/keluna" gives "keluna". An empty rest, as from "bin/"
// or an empty argument list, falls back to the fixed name.
std::string program_name(std::string_view started_as) {
    const std::size_t slash = started_as.rfind('/');
    if (slash != std::string_view::npos) {
        started_as.remove_prefix(slash + 1);
    }
    return started_as.empty() ? std::string("keluna") : std::string(started_as);
}

}  // namespace

CommandLine read_command_line(const std::vector<std::string>& arguments,
                              const PackageInfo& package) {
    CommandLine command;
    const std::string program = program_name(arguments.empty() ? "" : arguments.front());
    bool options = true;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The size test comes before front(), which an empty string does not allow. It also makes
        // a lone "-" a link.
        if (!options || argument.size() < 2 || argument.front() != '-') {
            command.links.push_back(argument);
        } else if (argument == "--") {
            // Only the first "--" is consumed: in "-- --help --", both "--help" and the second
            // "--" become links.
            options = false;
        } else if (argument == "--version") {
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
            shown = url::is_valid_utf8(shown) ? text::text_for_message(shown)
                                              : std::string("(not UTF-8 text)");
            // The cut at 64 counts bytes and can split a character, so the UTF-8 check runs on the
            // shortened text.
            command.text = program + ": unknown option " + shown + " (" + program +
                           " --help lists the options)\n";
            return command;
        }
    }
    return command;
}

}  // namespace keluna::shell::links
