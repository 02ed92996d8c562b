// The shell's side of the deep link facility: it acts on what the program decided.
#pragma once

#include <cstdio>
#include <vector>

#include "shell/app.hpp"

namespace keluna::shell::links {

// Carries out one delivery's decisions, link after link: writes the message of an ignored
// link; loads a target in the window `main` (dropped without a word when there is no such
// window) and then restores, shows and focuses the window, each of the three whatever the
// others answer. A load the window refuses is reported and the window left as it is.
void carry_out_links(App& app, const std::vector<LinkAction>& actions,
                     std::FILE* messages = stderr);

}  // namespace keluna::shell::links
