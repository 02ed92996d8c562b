// The command line of a start: the options the shell answers itself, and the links it hands
// on to the running instance.
#pragma once

#include <string>
#include <vector>

#include "shell/settings.hpp"

namespace keluna::shell::links {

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

}  // namespace keluna::shell::links
