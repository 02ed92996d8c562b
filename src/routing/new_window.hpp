#pragma once

#include "routing/opener.hpp"
#include "shell/window.hpp"
#include "url/url.hpp"

namespace keluna {

// The new-window hook: the portal window never opens a second window; every request goes to
// the default handler instead. A request's size and position would have no effect, so the
// shell hands over the URL alone.
shell::NewWindowAnswer handle_new_window(url::Url target, ExternalOpener& opener);

}  // namespace keluna
