#pragma once

#include "routing/opener.hpp"
#include "shell/window.hpp"
#include "url/url.hpp"

namespace keluna {

// The new-window hook: the portal window never opens a second window; every request goes to
// the default handler instead.
shell::NewWindowAnswer handle_new_window(url::Url target, shell::NewWindowFeatures features,
                                         ExternalOpener& opener);

}  // namespace keluna
