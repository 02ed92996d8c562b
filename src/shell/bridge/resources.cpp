/*
 * Keeps what one page holds in the shell in a single State, which the backend's callbacks reach
 * through weak pointers. Methods check limits and ids first and change State afterwards, so a
 * refused request leaves it as it was. present() then compares fresh views with those the backend
 * was last told and sends only the ones that differ. The user's choices come back through the
 * callbacks and leave as events on the bus. Menus are referred to by id, so releasing one is
 * followed by a sweep of whatever still names it.
 */
#include "shell/bridge/resources.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/bridge/arguments.hpp"
#include "shell/bridge/menus/choice.hpp"
#include "shell/bridge/shell_events.hpp"
#include "shell/text/bidi.hpp"

namespace keluna::shell::bridge {
namespace {

using menus::BarPart;
using menus::ChoiceSource;

std::string number(ResourceId id) {
    return std::to_string(id);
}

// The value indexes MenuBar::parts, so the enumerators of BarPart must stay within 0 to 3.
constexpr std::size_t part_index(BarPart part) {
    return static_cast<std::size_t>(part);
}

}  // namespace

struct PageResources::State {
    // The page knows a listener by `id`; the bus knows it by `bus_id`, which unlisten() needs.
    struct Listener {
        ListenerId id;
        EventId bus_id;
    };
    struct MenuBar {
        std::array<std::optional<ResourceId>, 4> parts;  // by BarPart
        // Set while the page has at least one menu in the bar; destroying it brings the shell's
        // own menus back.
        std::unique_ptr<MenuBarControl> control;
        std::optional<MenuBarView> shown;  // what control was last told
    };

    // Starts at 1, and clear() does not reset it. The callbacks of pop-ups and the menu bar pass 0
    // where a tray's number would stand.
    ResourceId next_id = 1;
    std::vector<Listener> listeners;
    std::map<ResourceId, std::shared_ptr<const Image>> images;
    menus::Tree menus;
    std::map<ResourceId, tray::Icon> trays;
    MenuBar bar;
    // Decodes under way, by a number of their own.
    std::map<std::uint64_t, std::unique_ptr<decoding::Decoding>> decodings;
    std::uint64_t next_decoding = 1;

    // Each image alive once: held by the page, or an icon.
    std::set<const Image*> alive_images() const {
        // Keyed by address: an image that the page holds and two icons use counts once, and one
        // the page has released still counts while an icon keeps it.
        std::set<const Image*> alive;
        for (const auto& [id, image] : images) {
            alive.insert(image.get());
        }
        menus.add_icons(alive);
        for (const auto& [id, icon] : trays) {
            if (icon.icon) {
                alive.insert(icon.icon.get());
            }
        }
        return alive;
    }

    // What showed menus that are gone shows them no more.
    void forget_released_menus() {
        // The bar and the tray icons keep menu ids, not menus, so after a release each id is
        // looked up again.
        for (auto& part : bar.parts) {
            if (part && menus.menu(*part) == nullptr) {
                part.reset();
            }
        }
        end_menu_bar_if_unused();
        for (auto& [tray_id, icon] : trays) {
            if (icon.menu && menus.menu(*icon.menu) == nullptr) {
                icon.menu.reset();
            }
        }
    }

    void end_menu_bar_if_unused() {
        if (std::none_of(bar.parts.begin(), bar.parts.end(),
                         [](const auto& part) { return part.has_value(); })) {
            // `shown` goes with the control. If it stayed, a later control whose first view
            // happened to be equal would never be told to show it.
            bar.control.reset();
            bar.shown.reset();
        }
    }

    // ---- Views ----

    std::optional<MenuView> view_of(std::optional<ResourceId> menu) const {
        return menu ? std::optional<MenuView>(menus.view(*menu)) : std::nullopt;
    }

    MenuBarView bar_view() const {
        const auto& parts = bar.parts;
        // The window's own menu wins over the application's: with 7 as window_menu and 3 as
        // application_menu the bar shows 7, and clearing window_menu brings 3 back. With neither,
        // `bar` is empty and the shell's own menus stand, with the additions of the two submenus.
        const auto& own = parts[part_index(BarPart::window_menu)]
                              ? parts[part_index(BarPart::window_menu)]
                              : parts[part_index(BarPart::application_menu)];
        return MenuBarView{view_of(own), view_of(parts[part_index(BarPart::window_submenu)]),
                           view_of(parts[part_index(BarPart::help_submenu)])};
    }

    TrayView tray_view(const tray::Icon& icon) const {
        // The page's texts beside the panel's: their direction stays their own.
        return TrayView{icon.identifier,
                        text::isolated(icon.title),
                        text::isolated(icon.tooltip),
                        icon.icon,
                        icon.template_icon,
                        icon.visible,
                        icon.menu_on_left_click,
                        view_of(icon.menu)};
    }

    void present() {
        if (bar.control) {
            MenuBarView view = bar_view();
            // An empty `shown` differs from any view, so a new control gets its first show() here.
            if (bar.shown != view) {
                bar.shown = view;
                bar.control->show(*bar.shown);
            }
        }
        for (auto& [id, icon] : trays) {
            if (!icon.publication) {
                continue;
            }
            TrayView view = tray_view(icon);
            if (icon.shown != view) {
                icon.shown = std::move(view);
                icon.publication->update(*icon.shown);
            }
        }
    }

    // ---- What the user does ----

    void choose(ResourceId item, ChoiceSource source, ResourceId tray_id,
                const Audience& audience) {
        std::optional<menus::ChoiceTray> tray;
        // The icon may have been released since the menu opened; its choice is then dropped. For
        // the other sources `tray_id` is not read.
        if (source == ChoiceSource::tray) {
            const auto icon = trays.find(tray_id);
            if (icon == trays.end()) {
                return;
            }
            tray = menus::ChoiceTray{tray_id, icon->second.identifier};
        }
        auto event = menus::choose(menus, item, source, tray);
        if (!event) {
            return;
        }
        // Comes before the event, so that the backend already shows the menus as the choice left
        // them when the page hears of it.
        present();
        audience.bus->emit_to(audience.window_label, event->name, event->payload);
    }

    // The callbacks the backend holds reach the state only while it lives.
    static MenuChoice choice_callback(const std::shared_ptr<State>& state, ChoiceSource source,
                                      ResourceId tray, const Audience& audience) {
        // State owns the backend's handles, so a strong pointer in a callback that such a handle
        // keeps would be a cycle and State would never go. lock() holds State for the length of
        // the call.
        return [weak = std::weak_ptr(state), source, tray, audience](ResourceId item) {
            if (auto live = weak.lock(); live && audience.bus != nullptr) {
                live->choose(item, source, tray, audience);
            }
        };
    }

    // An activation changes nothing in State, so unlike choose() this needs no present(). One for
    // an icon already released is dropped.
    void activate(ResourceId tray_id, Activation activation, Point at, const Audience& audience) {
        const auto icon = trays.find(tray_id);
        if (icon == trays.end()) {
            return;
        }
        const nlohmann::json payload = {
            {"tray", tray_id},
            {"identifier", icon->second.identifier},
            {"activation", activation == Activation::primary ? "primary" : "secondary"},
            {"x", at.x},
            {"y", at.y},
        };
        audience.bus->emit_to(audience.window_label, kTrayActivatedEvent, to_json_text(payload));
    }
};

PageResources::PageResources() : state_(std::make_shared<State>()) {}

// No bus is at hand here: taking the listeners off it is the work of clear(), not of destruction.
PageResources::~PageResources() = default;

// ---- Listeners ----

Result<ListenerId> PageResources::add_listener(EventBus& bus, const std::string& document,
                                               const std::string& event,
                                               std::optional<std::string> target,
                                               const DeliveryFactory& delivery) {
    State& s = *state_;
    if (s.listeners.size() >= kMaxListenersPerPage) {
        return Error{"the page holds " + std::to_string(kMaxListenersPerPage) +
                     " listeners, the most it may; remove one before adding another"};
    }
    // The delivery needs the id before the bus has accepted the listener, so the number is read
    // here and counted up only after listen() has succeeded. If listen() fails with next_id at 5,
    // the next resource still gets 5.
    const ListenerId id = s.next_id;
    KELUNA_TRY(const EventId bus_id,
               bus.listen(event, std::move(target),
                          bounded_delivery(id, event, delivery(document, id, event))));
    ++s.next_id;
    s.listeners.push_back({id, bus_id});
    return id;
}

Status PageResources::remove_listener(EventBus& bus, ListenerId id) {
    auto& listeners = state_->listeners;
    const auto found = std::find_if(listeners.begin(), listeners.end(),
                                    [id](const State::Listener& l) { return l.id == id; });
    if (found == listeners.end()) {
        return Error{"this page holds no listener " + number(id)};
    }
    // Before the erase, which destroys the entry that holds the bus's id.
    bus.unlisten(found->bus_id);
    listeners.erase(found);
    return {};
}

std::size_t PageResources::listener_count() const noexcept {
    return state_->listeners.size();
}

// ---- Everything ----

Status PageResources::release(EventBus& bus, ResourceId id) {
    State& s = *state_;
    // An id names one resource at most, so the kinds are tried in turn until one knows it. A
    // failure here only means that the id is not a listener's.
    if (remove_listener(bus, id)) {
        return {};
    }
    // Erasing a tray icon destroys its publication, which takes it off the desktop. An erased
    // image lives on while a menu item or tray icon shares it.
    if (s.images.erase(id) > 0 || s.trays.erase(id) > 0) {
        return {};
    }
    if (!s.menus.release(id)) {
        return Error{"this page holds no resource " + number(id)};
    }
    // Must precede present(), which would otherwise build views from ids of menus that are gone.
    s.forget_released_menus();
    s.present();
    return {};
}

// State itself and its counters stay, so the next document is not given a number that the last one
// held.
void PageResources::clear(EventBus& bus) {
    State& s = *state_;
    // What is still being decoded would come to the next document: its decoders end.
    s.decodings.clear();
    for (const State::Listener& listener : s.listeners) {
        bus.unlisten(listener.bus_id);
    }
    s.listeners.clear();
    // The menu bar's control and the tray icons' publications go first: the backend withdraws
    // what they show.
    s.bar = {};
    s.trays.clear();
    s.menus.clear();
    s.images.clear();
}

// To be called after changes made through menus() or the mutable tray(), which do not reach the
// backend by themselves.
void PageResources::present() {
    state_->present();
}

// ---- Images ----

Result<ResourceId> PageResources::add_image(Image image) {
    State& s = *state_;
    if (Status size = images::check_size(image.width, image.height); !size) {
        return size.error();
    }
    // Four bytes a pixel: 16 × 16 needs exactly 1024. The width is widened to std::size_t first,
    // so the product is not computed in a narrower type.
    if (image.rgba.size() != std::size_t{image.width} * image.height * 4) {
        return Error{"an image of " + std::to_string(image.width) + " × " +
                     std::to_string(image.height) + " pixels has " +
                     std::to_string(std::size_t{image.width} * image.height * 4) +
                     " bytes of RGBA data, not " + std::to_string(image.rgba.size())};
    }
    const auto alive = s.alive_images();
    if (alive.size() >= images::kMaxImagesPerPage) {
        return Error{"the page has " + std::to_string(images::kMaxImagesPerPage) +
                     " images (its own and its icons), the most it may; release one first"};
    }
    // Starts with the new image, so the sum is what the page would hold afterwards; a sum equal to
    // the limit is accepted.
    std::size_t bytes = image.rgba.size();
    for (const Image* other : alive) {
        bytes += other->rgba.size();
    }
    if (bytes > images::kMaxImageBytesPerPage) {
        return Error{"the page's images (its own and its icons) would take more than " +
                     std::to_string(images::kMaxImageBytesPerPage) + " bytes of pixels"};
    }
    const ResourceId id = s.next_id++;
    s.images.emplace(id, std::make_shared<const Image>(std::move(image)));
    return id;
}

void PageResources::decode(Presenter& presenter, std::vector<std::uint8_t> data,
                           decoding::Decoded done) {
    // The callback needs a key for its own handle before decode_image() has returned that handle,
    // hence a number taken in advance.
    const std::uint64_t number = state_->next_decoding++;
    // A refusal known at once is told before decode_image() returns its handle.
    auto told = std::make_shared<bool>(false);
    auto handle = presenter.decode_image(
        std::move(data),
        [weak = std::weak_ptr(state_), number, told, done = std::move(done)](Result<Image> image) {
            *told = true;
            if (auto live = weak.lock()) {
                // The decode is over: its handle goes before the page hears of it.
                if (auto found = live->decodings.find(number); found != live->decodings.end()) {
                    // Taken out of the map first and destroyed at the end of this block, so
                    // decodes_pending() no longer counts this decode when `done` runs.
                    const std::unique_ptr<decoding::Decoding> over = std::move(found->second);
                    live->decodings.erase(found);
                }
                done(std::move(image));
            }
        });
    // When the answer has already come, the callback that would remove the entry has run, and a
    // handle stored now would stay until clear().
    if (!*told && handle) {
        state_->decodings.emplace(number, std::move(handle));
    }
}

std::size_t PageResources::decodes_pending() const {
    return state_->decodings.size();
}

// Null when the page does not hold the image. The shared pointer lets an icon keep the pixels
// after the page has released the id.
std::shared_ptr<const Image> PageResources::image(ResourceId id) const {
    const auto found = state_->images.find(id);
    return found == state_->images.end() ? nullptr : found->second;
}

std::size_t PageResources::images_alive() const {
    return state_->alive_images().size();
}

// ---- Menus ----

menus::Tree& PageResources::menus() {
    return state_->menus;
}

const menus::Tree& PageResources::menus() const {
    return state_->menus;
}

// The tree is handed next_id so that menus and items are numbered in the same sequence as the
// other resources. There is no present(), as a new menu shows nowhere until something uses it.
Result<ResourceId> PageResources::create_menu(const menus::MenuDescription& description) {
    return state_->menus.create_menu(description, state_->next_id);
}

Result<ResourceId> PageResources::create_item(const menus::ItemDescription& description) {
    return state_->menus.create_item(description, state_->next_id);
}

Status PageResources::popup(ResourceId menu, std::optional<Point> at, Presenter& presenter,
                            const Audience& audience) {
    if (state_->menus.menu(menu) == nullptr) {
        return Error{"this page holds no menu " + number(menu)};
    }
    // The view is a snapshot: present() covers the menu bar and the tray icons, so later changes
    // do not reach an open pop-up.
    return presenter.popup_menu(state_->menus.view(menu), at,
                                State::choice_callback(state_, ChoiceSource::popup, 0, audience));
}

Status PageResources::set_menu_bar(BarPart part, std::optional<ResourceId> menu,
                                   Presenter* presenter, const Audience& audience) {
    State& s = *state_;
    if (menu && s.menus.menu(*menu) == nullptr) {
        return Error{"this page holds no menu " + number(*menu)};
    }
    auto& slot = s.bar.parts[part_index(part)];
    const std::optional<ResourceId> before = slot;
    slot = menu;
    // The bar is taken when the first part is set. `presenter` may therefore be null when a part
    // is being cleared or the bar is already held.
    if (!s.bar.control && menu) {
        auto control = presenter == nullptr
                           ? Result<std::unique_ptr<MenuBarControl>>(no_presenter())
                           : presenter->take_menu_bar(State::choice_callback(
                                 state_, ChoiceSource::menu_bar, 0, audience));
        if (!control) {
            // Without this the slot would name a menu while the page has no control to show it.
            slot = before;
            return control.error();
        }
        s.bar.control = std::move(control.value());
    }
    // Clearing the last part gives the bar back here, before present() could send the control a
    // view with no menus.
    s.end_menu_bar_if_unused();
    s.present();
    return {};
}

std::optional<ResourceId> PageResources::menu_bar(BarPart part) const {
    return state_->bar.parts[part_index(part)];
}

// ---- Tray icons ----

Result<ResourceId> PageResources::add_tray(tray::Icon icon, Presenter& presenter,
                                           const Audience& audience) {
    State& s = *state_;
    if (s.trays.size() >= tray::kMaxTrayIconsPerPage) {
        return Error{"a page has at most " + std::to_string(tray::kMaxTrayIconsPerPage) +
                     " tray icons"};
    }
    const ResourceId id = s.next_id;
    if (icon.identifier.empty()) {
        // With next_id at 7 the name is "tray-7". It still goes through the test below, since the
        // page may have given that name to another icon.
        icon.identifier = "tray-" + number(id);
    }
    if (find_tray(icon.identifier)) {
        return Error{"the page has a tray icon \"" + icon.identifier + "\" already"};
    }
    if (icon.menu && s.menus.menu(*icon.menu) == nullptr) {
        return Error{"this page holds no menu " + number(*icon.menu)};
    }
    TrayView view = s.tray_view(icon);
    TrayCallbacks callbacks{
        [weak = std::weak_ptr(state_), id, audience](Activation activation, Point at) {
            // Until the icon is stored at the end of add_tray(), activate() finds nothing under
            // this id and drops the call.
            if (auto live = weak.lock(); live && audience.bus != nullptr) {
                live->activate(id, activation, at, audience);
            }
        },
        State::choice_callback(state_, ChoiceSource::tray, id, audience)};
    KELUNA_TRY(icon.publication, presenter.publish_tray(view, std::move(callbacks)));
    ++s.next_id;
    // Records what publish_tray() was given, so the next present() sends an update only if
    // something has changed since.
    icon.shown = std::move(view);
    s.trays.emplace(id, std::move(icon));
    return id;
}

const tray::Icon* PageResources::tray(ResourceId id) const {
    const auto found = state_->trays.find(id);
    return found == state_->trays.end() ? nullptr : &found->second;
}

// The pointer holds until the icon is released or clear() runs; adding other icons does not move
// it, as map entries stay in place.
tray::Icon* PageResources::tray(ResourceId id) {
    const auto found = state_->trays.find(id);
    return found == state_->trays.end() ? nullptr : &found->second;
}

// add_tray() refuses an identifier already in use, so the first match is enough.
std::optional<ResourceId> PageResources::find_tray(std::string_view identifier) const {
    for (const auto& [id, icon] : state_->trays) {
        if (icon.identifier == identifier) {
            return id;
        }
    }
    return std::nullopt;
}

}  // namespace keluna::shell::bridge
