#include "routing/new_window.hpp"

namespace keluna {

shell::NewWindowAnswer handle_new_window(url::Url target, shell::NewWindowFeatures features,
                                         const Launcher& launcher) {
    open_in_default_browser(target, launcher);
    (void)features;  // the requested size and position have no effect
    return shell::NewWindowAnswer::deny;
}

}  // namespace keluna
