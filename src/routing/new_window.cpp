#include "routing/new_window.hpp"

namespace keluna {

shell::NewWindowAnswer handle_new_window(url::Url target, shell::NewWindowFeatures features,
                                         ExternalOpener& opener) {
    open_in_default_browser(target, opener);
    (void)features;  // the requested size and position have no effect
    return shell::NewWindowAnswer::deny;
}

}  // namespace keluna
