/*
 * Answers the `website` action by opening the application's configured website in the browser.
 */
#include "shell/gtk/features/help.hpp"

#include <array>

#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/window_parts.hpp"
#include "shell/text/output.hpp"

namespace keluna::shell::gtk {

HelpCommands::HelpCommands(WindowParts& parts, PageLoads& loads)
    : loads_(loads),
      website_(parts.website),
      actions_(parts.actions,
               std::to_array<GActionEntry>({
                   {"website", &HelpCommands::on_website, nullptr, nullptr, nullptr, {}},
               }),
               this) {}

void HelpCommands::on_website(GSimpleAction*, GVariant*, gpointer self) {
    guarded("opening the website", [&] {
        auto* help = static_cast<HelpCommands*>(self);
        // The address is kept as text and parsed at each activation, so a malformed one costs a
        // line of output here and nothing is opened.
        auto website = url::parse(help->website_);
        if (!website) {
            text::write_shell_line("the application's website \"" + help->website_ +
                                   "\" is no address");
            return;
        }
        // Moving is fine: the parsed address is local, and the next activation parses the text
        // again.
        help->loads_.open_in_browser(std::move(website.value()));
    });
}

}  // namespace keluna::shell::gtk
