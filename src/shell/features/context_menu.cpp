#include "shell/features/context_menu.hpp"

#include "shell/links/schemes.hpp"

namespace keluna::shell::features {
namespace {

bool is_web(const url::Url& target) {
    return links::is_web_scheme(target.scheme());
}

// Where a click on a link to `target` goes: the portal's pages in the window, every other
// address (another site, a mail or phone link) to the opener, which hands over only what the
// system should get.
ContextRoute like_a_click(const url::Url& target, std::string_view portal_origin) {
    if (is_web(target) && target.origin() == portal_origin) {
        return ContextRoute::window;
    }
    // Pages' own addresses (data:, blob:, javascript:, about:) have no road out: a click on
    // them would stay in the page, which a menu item cannot do for it.
    const std::string_view scheme = target.scheme();
    if (links::is_made_by_page(scheme) || links::runs_script(scheme)) {
        return ContextRoute::removed;
    }
    return ContextRoute::system;
}

// Only what the portal serves is saved, as a click on its link would; a blob: the portal's
// page made counts as the portal's (the other documents a page makes have no origin).
ContextRoute like_a_download(const url::Url& target, std::string_view portal_origin) {
    const bool portals = (is_web(target) || links::is_made_by_page(target.scheme())) &&
                         target.origin() == portal_origin;
    return portals ? ContextRoute::download : ContextRoute::removed;
}

}  // namespace

ContextRoute context_route(ContextAction action, const url::Url* target,
                           std::string_view portal_origin) {
    switch (action) {
        case ContextAction::copy_link_address:
        case ContextAction::copy_image:
        case ContextAction::copy_image_address:
        case ContextAction::copy_media_address:
        case ContextAction::other:
            return ContextRoute::engine;
        case ContextAction::open_link:
        case ContextAction::open_link_in_new_window:
        case ContextAction::open_image_in_new_window:
        case ContextAction::open_media_in_new_window:
        case ContextAction::open_frame_in_new_window:
            return target != nullptr ? like_a_click(*target, portal_origin) : ContextRoute::removed;
        case ContextAction::download_link:
        case ContextAction::save_image:
        case ContextAction::save_media:
            return target != nullptr ? like_a_download(*target, portal_origin)
                                     : ContextRoute::removed;
    }
    return ContextRoute::removed;
}

}  // namespace keluna::shell::features
