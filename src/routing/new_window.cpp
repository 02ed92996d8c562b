#include "routing/new_window.hpp"

#include "routing/opener.hpp"

namespace keluna {

shell::NewWindowAnswer handle_new_window(url::Url target, shell::NewWindowFeatures features) {
    open_in_default_browser(target);
    (void)features;  // the requested size and position have no effect
    return shell::NewWindowAnswer::deny;
}

}  // namespace keluna
