// The external opener: the one road by which a URL reaches the operating system.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.hpp"

namespace keluna {

// The system's default-handler launcher.
struct Launcher {
    std::string program;                 // absolute path; the search path is never consulted
    std::vector<std::string> arguments;  // before the URL
    // Schemes of the application itself, handed over like those of the web and of
    // communication handlers.
    std::vector<std::string> own_schemes;
};

// Whether a URL of this scheme may be handed to the system. Only what a browser or a
// communication handler should get from web content: a page must not make the system open a
// local file or start another application through its scheme.
[[nodiscard]] bool is_handed_to_system(std::string_view scheme,
                                       std::span<const std::string> own_schemes);

// The external opener: runs the launcher with the URL's full text, waits for it, and writes
// one line to `messages` when the URL could not be handed over.
void open_in_default_browser(const url::Url& target, const Launcher& launcher,
                             std::FILE* messages = stderr);

}  // namespace keluna
