// Which road each item of a page's context menu takes: the same as the user's equivalent
// click, so that the menu opens no way around the window's rules. Links of other sites go to the
// browser, mail and phone links to their handlers, the portal's addresses load in the window,
// and downloads are allowed as a click of the user on a portal link; what cannot take such a
// road is taken out of the menu.
#pragma once

#include <string_view>

#include "url/url.hpp"

namespace keluna::shell::features {

// The engine's context-menu items that lead somewhere (the rest, editing and copying, stay as
// the engine offers them).
enum class ContextAction {
    open_link,
    open_link_in_new_window,
    download_link,
    copy_link_address,
    open_image_in_new_window,
    save_image,
    copy_image,
    copy_image_address,
    open_media_in_new_window,
    save_media,
    copy_media_address,
    open_frame_in_new_window,  // the engine names no frame address to act on
    other,
};

enum class ContextRoute {
    engine,    // the engine's own item: it leads nowhere (copying, editing, reloading)
    window,    // loaded in the window as a click of the user, through the navigation hook
    system,    // handed to the external opener, as the new-window hook does
    download,  // saved as a click of the user on a portal link
    removed,   // taken out of the menu: no click of the user could do it
};

// The road of `action` on `target` (the link, image or media address; none for items without
// one) in a window whose portal has `portal_origin`.
[[nodiscard]] ContextRoute context_route(ContextAction action, const url::Url* target,
                                         std::string_view portal_origin);

}  // namespace keluna::shell::features
