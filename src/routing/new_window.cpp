/*
 * Passes the requested URL to the opener and refuses the window.
 */
#include "routing/new_window.hpp"

namespace keluna {

shell::NewWindowAnswer handle_new_window(url::Url target, ExternalOpener& opener) {
    open_in_default_browser(target, opener);
    return shell::NewWindowAnswer::deny;
}

}  // namespace keluna
