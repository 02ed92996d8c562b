// What the pages of one web view hold in the shell: event listeners, images, menus with their
// items (menus/tree.hpp), and tray icons, under one numbering (resource_id.hpp), with what the
// backend shows of them. A page reaches only what it made itself; `resources.release` releases
// one resource, and everything goes when the page's document does (the backend calls clear()
// when a new document is committed, when the web process ends, and when the web view goes).
//
// The bounds of each family are in its header (listeners.hpp, image.hpp, menus/types.hpp,
// tray_icon.hpp); everything that adds to what a page holds checks them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/bridge/call.hpp"
#include "shell/bridge/image.hpp"
#include "shell/bridge/image_decoding.hpp"
#include "shell/bridge/listeners.hpp"
#include "shell/bridge/menus/tree.hpp"
#include "shell/bridge/menus/types.hpp"
#include "shell/bridge/presenter.hpp"
#include "shell/bridge/tray_icon.hpp"
#include "shell/events.hpp"
#include "shell/result.hpp"

namespace keluna::shell::bridge {

class PageResources {
public:
    PageResources();
    ~PageResources();
    PageResources(const PageResources&) = delete;
    PageResources& operator=(const PageResources&) = delete;

    // ---- Listeners ----
    // `target`: nullopt hears every emission of the event; a label hears emissions to all and
    // to that label. An error when the pages hold kMaxListenersPerPage listeners already.
    Result<ListenerId> add_listener(EventBus& bus, const std::string& document,
                                    const std::string& event, std::optional<std::string> target,
                                    const DeliveryFactory& delivery);
    // An error when `id` is not a listener of this web view's pages.
    Status remove_listener(EventBus& bus, ListenerId id);
    [[nodiscard]] std::size_t listener_count() const noexcept;

    // ---- Everything ----
    // Releases the resource and what it owns; whatever showed it shows it no more (a released
    // menu leaves the menu bar and its tray icon). An error when the page holds no `id`.
    Status release(EventBus& bus, ResourceId id);
    // Releases everything: the page's document has gone.
    void clear(EventBus& bus);
    // Brings the menu bar and the tray icons up to date with what the page changed.
    void present();

    // ---- Images ----
    Result<ResourceId> add_image(Image image);
    // Null when the page holds no image `id`.
    [[nodiscard]] std::shared_ptr<const Image> image(ResourceId id) const;
    // Images alive: held by the page, or shown as an icon.
    [[nodiscard]] std::size_t images_alive() const;
    // Decodes image data through the presenter. `done` hears the outcome once, while these
    // resources live, unless the page's document goes first (clear()): then the decode is
    // abandoned (its decoder ends) and `done` is never called.
    void decode(Presenter& presenter, std::vector<std::uint8_t> data, decoding::Decoded done);
    // Decodes started and not yet told.
    [[nodiscard]] std::size_t decodes_pending() const;

    // ---- Menus ----
    // The page's menus and items, numbered as the rest of what it holds.
    [[nodiscard]] menus::Tree& menus();
    [[nodiscard]] const menus::Tree& menus() const;
    Result<ResourceId> create_menu(const menus::MenuDescription& description);
    Result<ResourceId> create_item(const menus::ItemDescription& description);
    Status popup(ResourceId menu, std::optional<Point> at, Presenter& presenter,
                 const Audience& audience);
    // Shows `menu` as that part of the window's menu bar; nullopt ends it. The presenter is
    // needed only to start showing a page's menu there.
    Status set_menu_bar(menus::BarPart part, std::optional<ResourceId> menu, Presenter* presenter,
                        const Audience& audience);
    [[nodiscard]] std::optional<ResourceId> menu_bar(menus::BarPart part) const;

    // ---- Tray icons ----
    // Publishes the icon (which has no publication yet).
    Result<ResourceId> add_tray(tray::Icon icon, Presenter& presenter, const Audience& audience);
    [[nodiscard]] const tray::Icon* tray(ResourceId id) const;
    [[nodiscard]] tray::Icon* tray(ResourceId id);
    [[nodiscard]] std::optional<ResourceId> find_tray(std::string_view identifier) const;

private:
    struct State;
    // Shared with the callbacks the backend holds, which find it gone once the page's
    // resources are.
    std::shared_ptr<State> state_;
};

}  // namespace keluna::shell::bridge
