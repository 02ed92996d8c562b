/*
 * Turns each decided link into a line on `messages` or a navigation of the main window, in the
 * order given. A link that fails ends only its own turn.
 */
#include "shell/links/carry_out.hpp"

#include "shell/text/output.hpp"

namespace keluna::shell::links {

void carry_out_links(App& app, const std::vector<LinkAction>& actions, std::FILE* messages) {
    for (const LinkAction& action : actions) {
        if (const auto* ignored = std::get_if<IgnoreLink>(&action)) {
            text::write_line(messages, ignored->message);
            continue;
        }
        auto window = app.find_window(kMainWindowLabel);
        if (!window) {
            continue;
        }
        // Whatever is not an IgnoreLink must be a LoadLink here: std::get throws on any other
        // alternative.
        if (auto loaded = window->navigate(std::get<LoadLink>(action).target); !loaded) {
            text::write_line(messages,
                             "could not load the sign-in callback: " + loaded.error().message);
            continue;
        }
        // Each of the three may fail on its own without keeping the others from running.
        (void)window->restore();
        (void)window->show();
        (void)window->focus();
    }
}

}  // namespace keluna::shell::links
