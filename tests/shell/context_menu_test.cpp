// The context menu's items take the roads of the equivalent clicks.
#include <gtest/gtest.h>

#include "shell/features/context_menu.hpp"

namespace keluna::shell::features {
namespace {

constexpr std::string_view kPortal = "https://keluna.solvanta.com";

TEST(ContextMenu, EachItemTakesTheRoadOfTheClickItStandsFor) {
    using A = ContextAction;
    using R = ContextRoute;
    const struct {
        A action;
        const char* target;
        R route;
    } cases[] = {
        // Opening: the portal's pages in the window, in a "new window" too (there is one
        // window); other sites to the browser; mail and phone links to their handlers.
        {A::open_link, "https://keluna.solvanta.com/bookings", R::window},
        {A::open_link_in_new_window, "https://keluna.solvanta.com/bookings", R::window},
        {A::open_link, "https://elsewhere.example/", R::system},
        {A::open_link_in_new_window, "https://elsewhere.example/", R::system},
        {A::open_link, "http://keluna.solvanta.com/", R::system},  // another origin
        {A::open_link, "mailto:desk@solvanta.com", R::system},
        {A::open_link, "tel:+4930123", R::system},
        {A::open_image_in_new_window, "https://cdn.example/a.png", R::system},
        {A::open_media_in_new_window, "https://keluna.solvanta.com/v.mp4", R::window},
        {A::open_link, "javascript:alert(1)", R::removed},
        {A::open_image_in_new_window, "data:image/png;base64,AAAA", R::removed},
        {A::open_link, "blob:https://keluna.solvanta.com/1d3a", R::removed},
        // Saving: what the portal serves (or made in its page), as a click on its link.
        {A::download_link, "https://keluna.solvanta.com/files/report.txt", R::download},
        {A::save_image, "https://keluna.solvanta.com/logo.png", R::download},
        {A::save_image, "blob:https://keluna.solvanta.com/1d3a", R::download},
        {A::save_media, "https://keluna.solvanta.com/v.mp4", R::download},
        {A::download_link, "https://elsewhere.example/file.pdf", R::removed},
        {A::save_image, "https://cdn.example/a.png", R::removed},
        {A::save_image, "data:image/png;base64,AAAA", R::removed},
        {A::save_image, "blob:https://elsewhere.example/1d3a", R::removed},
        {A::download_link, "mailto:desk@solvanta.com", R::removed},
        // Copying leads nowhere: the engine's own items stay.
        {A::copy_link_address, "https://elsewhere.example/", R::engine},
        {A::copy_image, "data:image/png;base64,AAAA", R::engine},
        {A::copy_image_address, "https://cdn.example/a.png", R::engine},
        {A::copy_media_address, "https://cdn.example/v.mp4", R::engine},
    };
    for (const auto& c : cases) {
        const auto target = url::parse(c.target);
        ASSERT_TRUE(target) << c.target;
        EXPECT_EQ(context_route(c.action, &*target, kPortal), c.route)
            << static_cast<int>(c.action) << " " << c.target;
    }
    // An item that would open an address it does not name cannot be sent on a road.
    EXPECT_EQ(context_route(A::open_link, nullptr, kPortal), R::removed);
    EXPECT_EQ(context_route(A::open_frame_in_new_window, nullptr, kPortal), R::removed);
    EXPECT_EQ(context_route(A::other, nullptr, kPortal), R::engine);
}

}  // namespace
}  // namespace keluna::shell::features
