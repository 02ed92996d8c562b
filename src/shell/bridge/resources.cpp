#include "shell/bridge/resources.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/bridge/arguments.hpp"
#include "shell/bridge/shell_events.hpp"

namespace keluna::shell::bridge {
namespace {

using Json = nlohmann::json;
using menus::BarPart;
using menus::Item;
using menus::ItemDescription;
using menus::ItemKind;
using menus::Menu;
using menus::MenuDescription;

enum class ChoiceSource : std::uint8_t { menu_bar, popup, tray };

std::string number(ResourceId id) {
    return std::to_string(id);
}

constexpr std::size_t part_index(BarPart part) {
    return static_cast<std::size_t>(part);
}

}  // namespace

struct PageResources::State {
    struct Listener {
        ListenerId id;
        EventId bus_id;
    };
    struct MenuBar {
        std::array<std::optional<ResourceId>, 4> parts;  // by BarPart
        std::unique_ptr<MenuBarControl> control;
        std::optional<MenuBarView> shown;  // what control was last told
    };

    ResourceId next_id = 1;
    std::vector<Listener> listeners;
    std::map<ResourceId, std::shared_ptr<const Image>> images;
    std::map<ResourceId, Menu> menus;
    std::map<ResourceId, Item> items;
    std::map<ResourceId, tray::Icon> trays;
    MenuBar bar;

    // ---- Images ----

    // Each image alive once: held by the page, or an icon.
    std::set<const Image*> alive_images() const {
        std::set<const Image*> alive;
        for (const auto& [id, image] : images) {
            alive.insert(image.get());
        }
        for (const auto& [id, item] : items) {
            if (item.icon) {
                alive.insert(item.icon.get());
            }
        }
        for (const auto& [id, icon] : trays) {
            if (icon.icon) {
                alive.insert(icon.icon.get());
            }
        }
        return alive;
    }

    // ---- The shape of menus ----

    // How many levels of menus stand above `menu`; a submenu of an item that stands in no
    // menu has one, as if the item stood in one.
    std::size_t levels_above(ResourceId menu) const {
        std::size_t levels = 0;
        for (ResourceId current = menu;;) {
            const Menu& m = menus.at(current);
            if (!m.owner) {
                return levels;
            }
            ++levels;
            const Item& owner = items.at(*m.owner);
            if (!owner.parent) {
                return levels;
            }
            current = *owner.parent;
        }
    }

    // Levels of menus from `menu` down, itself counted.
    std::size_t height(ResourceId menu) const {
        std::size_t below = 0;
        for (ResourceId id : menus.at(menu).items) {
            if (const Item& item = items.at(id); item.submenu) {
                below = std::max(below, height(*item.submenu));
            }
        }
        return 1 + below;
    }

    // Whether `menu` is `outer` or stands somewhere below it.
    bool within(ResourceId menu, ResourceId outer) const {
        for (ResourceId current = menu;;) {
            if (current == outer) {
                return true;
            }
            const Menu& m = menus.at(current);
            if (!m.owner) {
                return false;
            }
            const Item& owner = items.at(*m.owner);
            if (!owner.parent) {
                return false;
            }
            current = *owner.parent;
        }
    }

    // ---- Making menus from a description ----

    struct DescriptionCount {
        std::size_t menus = 0;
        std::size_t items = 0;
    };

    // Counts what the description makes and checks the menus it takes; its height in levels.
    Result<std::size_t> measure(const MenuDescription& description, DescriptionCount& count,
                                std::set<ResourceId>& taken) const {
        ++count.menus;
        std::size_t below = 0;
        for (const ItemDescription& item : description.items) {
            auto item_height = measure(item, count, taken);
            if (!item_height) {
                return item_height.error();
            }
            below = std::max(below, item_height.value());
        }
        return 1 + below;
    }

    // The levels of menus below the item.
    Result<std::size_t> measure(const ItemDescription& description, DescriptionCount& count,
                                std::set<ResourceId>& taken) const {
        ++count.items;
        if (description.new_submenu) {
            return measure(*description.new_submenu, count, taken);
        }
        if (!description.taken_submenu) {
            return std::size_t{0};
        }
        const ResourceId id = *description.taken_submenu;
        const auto found = menus.find(id);
        if (found == menus.end()) {
            return Error{"this page holds no menu " + number(id)};
        }
        if (found->second.owner) {
            return Error{"menu " + number(id) + " is already the submenu of item " +
                         number(*found->second.owner)};
        }
        if (!taken.insert(id).second) {
            return Error{"menu " + number(id) + " cannot be the submenu of two items"};
        }
        return height(id);
    }

    Status check_room(const DescriptionCount& count, std::size_t levels) const {
        if (menus.size() + count.menus > menus::kMaxMenusPerPage) {
            return Error{"a page holds at most " + std::to_string(menus::kMaxMenusPerPage) +
                         " menus"};
        }
        if (items.size() + count.items > menus::kMaxItemsPerPage) {
            return Error{"a page holds at most " + std::to_string(menus::kMaxItemsPerPage) +
                         " menu items"};
        }
        if (levels > menus::kMaxMenuDepth) {
            return too_deep();
        }
        return {};
    }

    static Error too_deep() {
        return Error{"menus nest at most " + std::to_string(menus::kMaxMenuDepth) + " levels deep"};
    }

    // Makes what the description says, `levels_above` below the top, or nothing.
    template <class Description>
    Result<ResourceId> create(const Description& description, std::size_t levels_above) {
        DescriptionCount count;
        std::set<ResourceId> taken;
        auto levels = measure(description, count, taken);
        if (!levels) {
            return levels.error();
        }
        if (Status room = check_room(count, levels_above + levels.value()); !room) {
            return room.error();
        }
        return make(description);
    }

    ResourceId make(const MenuDescription& description) {
        const ResourceId id = next_id++;
        menus.emplace(id, Menu{});
        for (const ItemDescription& item_description : description.items) {
            const ResourceId item = make(item_description);
            items.at(item).parent = id;
            menus.at(id).items.push_back(item);
        }
        return id;
    }

    ResourceId make(const ItemDescription& description) {
        const ResourceId id = next_id++;
        items.emplace(id, description.item);
        std::optional<ResourceId> submenu = description.taken_submenu;
        if (description.new_submenu) {
            submenu = make(*description.new_submenu);
        }
        if (submenu) {
            items.at(id).submenu = submenu;
            menus.at(*submenu).owner = id;
        }
        return id;
    }

    // ---- Releasing ----

    void release_item(ResourceId id) {
        auto node = items.extract(id);
        const Item& item = node.mapped();
        if (item.parent) {
            std::erase(menus.at(*item.parent).items, id);
        }
        if (item.submenu) {
            release_menu(*item.submenu);
        }
    }

    void release_menu(ResourceId id) {
        auto node = menus.extract(id);
        const Menu& menu = node.mapped();
        if (menu.owner) {
            if (auto owner = items.find(*menu.owner); owner != items.end()) {
                owner->second.submenu.reset();
            }
        }
        for (ResourceId item : menu.items) {
            items.at(item).parent.reset();  // its menu is gone already
            release_item(item);
        }
        for (auto& part : bar.parts) {
            if (part == id) {
                part.reset();
            }
        }
        end_menu_bar_if_unused();
        for (auto& [tray_id, icon] : trays) {
            if (icon.menu == id) {
                icon.menu.reset();
            }
        }
    }

    void end_menu_bar_if_unused() {
        if (std::none_of(bar.parts.begin(), bar.parts.end(),
                         [](const auto& part) { return part.has_value(); })) {
            bar.control.reset();
            bar.shown.reset();
        }
    }

    // ---- Views ----

    MenuEntryView entry_view(ResourceId id) const {
        const Item& item = items.at(id);
        MenuEntryView entry{id,           item.kind,    item.text,
                            item.enabled, item.checked, item.accelerator,
                            item.icon,    item.role,    {}};
        if (item.submenu) {
            entry.submenu = view(*item.submenu).items;
        }
        return entry;
    }

    MenuView view(ResourceId id) const {
        MenuView menu{id, {}};
        for (ResourceId item : menus.at(id).items) {
            menu.items.push_back(entry_view(item));
        }
        return menu;
    }

    std::optional<MenuView> view_of(std::optional<ResourceId> menu) const {
        return menu ? std::optional<MenuView>(view(*menu)) : std::nullopt;
    }

    MenuBarView bar_view() const {
        const auto& parts = bar.parts;
        const auto& own = parts[part_index(BarPart::window_menu)]
                              ? parts[part_index(BarPart::window_menu)]
                              : parts[part_index(BarPart::application_menu)];
        return MenuBarView{view_of(own), view_of(parts[part_index(BarPart::window_submenu)]),
                           view_of(parts[part_index(BarPart::help_submenu)])};
    }

    TrayView tray_view(const tray::Icon& icon) const {
        return TrayView{icon.identifier,
                        icon.title,
                        icon.tooltip,
                        icon.icon,
                        icon.template_icon,
                        icon.visible,
                        icon.menu_on_left_click,
                        view_of(icon.menu)};
    }

    void present() {
        if (bar.control) {
            MenuBarView view = bar_view();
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

    void choose(ResourceId item_id, ChoiceSource source, ResourceId tray_id,
                const Audience& audience) {
        const auto found = items.find(item_id);
        // Released, or disabled, since the menu was shown.
        if (found == items.end() || !found->second.enabled) {
            return;
        }
        Item& item = found->second;
        if (item.kind != ItemKind::normal && item.kind != ItemKind::check) {
            return;
        }
        Json payload = Json::object();
        std::string_view event = kMenuItemChosenEvent;
        if (source == ChoiceSource::tray) {
            const auto icon = trays.find(tray_id);
            if (icon == trays.end()) {
                return;
            }
            event = kTrayItemChosenEvent;
            payload["tray"] = tray_id;
            payload["identifier"] = icon->second.identifier;
        }
        if (item.kind == ItemKind::check) {
            item.checked = !item.checked;
        }
        payload["item"] = item_id;
        payload["action"] = item.action ? Json(*item.action) : Json(nullptr);
        payload["checked"] = item.checked;
        if (source != ChoiceSource::tray) {
            payload["source"] = source == ChoiceSource::popup ? "popup" : "menu_bar";
        }
        present();
        audience.bus->emit_to(audience.window_label, event, to_json_text(payload));
    }

    // The callbacks the backend holds reach the state only while it lives.
    static MenuChoice choice_callback(const std::shared_ptr<State>& state, ChoiceSource source,
                                      ResourceId tray, const Audience& audience) {
        return [weak = std::weak_ptr(state), source, tray, audience](ResourceId item) {
            if (auto live = weak.lock(); live && audience.bus != nullptr) {
                live->choose(item, source, tray, audience);
            }
        };
    }

    void activate(ResourceId tray_id, Activation activation, Point at, const Audience& audience) {
        const auto icon = trays.find(tray_id);
        if (icon == trays.end()) {
            return;
        }
        const Json payload = {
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
    const ListenerId id = s.next_id;
    auto bus_id = bus.listen(event, std::move(target),
                             bounded_delivery(id, event, delivery(document, id, event)));
    if (!bus_id) {
        return bus_id.error();
    }
    ++s.next_id;
    s.listeners.push_back({id, bus_id.value()});
    return id;
}

Status PageResources::remove_listener(EventBus& bus, ListenerId id) {
    auto& listeners = state_->listeners;
    const auto found = std::find_if(listeners.begin(), listeners.end(),
                                    [id](const State::Listener& l) { return l.id == id; });
    if (found == listeners.end()) {
        return Error{"this page holds no listener " + number(id)};
    }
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
    if (remove_listener(bus, id)) {
        return {};
    }
    if (s.images.erase(id) > 0 || s.trays.erase(id) > 0) {
        return {};
    }
    if (s.items.contains(id)) {
        s.release_item(id);
    } else if (s.menus.contains(id)) {
        s.release_menu(id);
    } else {
        return Error{"this page holds no resource " + number(id)};
    }
    s.present();
    return {};
}

void PageResources::clear(EventBus& bus) {
    State& s = *state_;
    for (const State::Listener& listener : s.listeners) {
        bus.unlisten(listener.bus_id);
    }
    s.listeners.clear();
    // The menu bar's control and the tray icons' publications go first: the backend withdraws
    // what they show.
    s.bar = {};
    s.trays.clear();
    s.items.clear();
    s.menus.clear();
    s.images.clear();
}

void PageResources::present() {
    state_->present();
}

// ---- Images ----

Result<ResourceId> PageResources::add_image(Image image) {
    State& s = *state_;
    if (Status size = images::check_size(image.width, image.height); !size) {
        return size.error();
    }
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

std::shared_ptr<const Image> PageResources::image(ResourceId id) const {
    const auto found = state_->images.find(id);
    return found == state_->images.end() ? nullptr : found->second;
}

std::size_t PageResources::images_alive() const {
    return state_->alive_images().size();
}

// ---- Menus ----

Result<ResourceId> PageResources::create_menu(const MenuDescription& description) {
    return state_->create(description, 0);
}

Result<ResourceId> PageResources::create_item(const ItemDescription& description) {
    // The item counts as standing in a menu.
    return state_->create(description, 1);
}

const Menu* PageResources::menu(ResourceId id) const {
    const auto found = state_->menus.find(id);
    return found == state_->menus.end() ? nullptr : &found->second;
}

const Item* PageResources::item(ResourceId id) const {
    const auto found = state_->items.find(id);
    return found == state_->items.end() ? nullptr : &found->second;
}

Item* PageResources::item(ResourceId id) {
    const auto found = state_->items.find(id);
    return found == state_->items.end() ? nullptr : &found->second;
}

Status PageResources::insert(ResourceId menu_id, ResourceId item_id, std::size_t index) {
    State& s = *state_;
    const auto menu = s.menus.find(menu_id);
    if (menu == s.menus.end()) {
        return Error{"this page holds no menu " + number(menu_id)};
    }
    const auto item = s.items.find(item_id);
    if (item == s.items.end()) {
        return Error{"this page holds no menu item " + number(item_id)};
    }
    if (item->second.parent) {
        return Error{"item " + number(item_id) + " stands in menu " + number(*item->second.parent) +
                     " already; remove it from there first"};
    }
    std::vector<ResourceId>& list = menu->second.items;
    if (list.size() >= menus::kMaxItemsPerMenu) {
        return Error{"a menu has at most " + std::to_string(menus::kMaxItemsPerMenu) + " items"};
    }
    if (index > list.size()) {
        return Error{"menu " + number(menu_id) + " has " + std::to_string(list.size()) +
                     " items: an item goes at a position from 0 to " + std::to_string(list.size())};
    }
    if (const auto& submenu = item->second.submenu) {
        if (s.within(menu_id, *submenu)) {
            return Error{"menu " + number(menu_id) + " is inside the submenu of item " +
                         number(item_id) + ": a menu cannot stand in itself"};
        }
        if (s.levels_above(menu_id) + 1 + s.height(*submenu) > menus::kMaxMenuDepth) {
            return State::too_deep();
        }
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), item_id);
    item->second.parent = menu_id;
    return {};
}

Status PageResources::remove(ResourceId menu_id, ResourceId item_id) {
    State& s = *state_;
    const auto menu = s.menus.find(menu_id);
    if (menu == s.menus.end()) {
        return Error{"this page holds no menu " + number(menu_id)};
    }
    const auto item = s.items.find(item_id);
    if (item == s.items.end() || item->second.parent != menu_id) {
        return Error{"menu " + number(menu_id) + " holds no item " + number(item_id)};
    }
    std::erase(menu->second.items, item_id);
    item->second.parent.reset();
    return {};
}

MenuView PageResources::menu_view(ResourceId menu) const {
    return state_->view(menu);
}

Status PageResources::popup(ResourceId menu, std::optional<Point> at, Presenter& presenter,
                            const Audience& audience) {
    if (!state_->menus.contains(menu)) {
        return Error{"this page holds no menu " + number(menu)};
    }
    return presenter.popup_menu(state_->view(menu), at,
                                State::choice_callback(state_, ChoiceSource::popup, 0, audience));
}

Status PageResources::set_menu_bar(BarPart part, std::optional<ResourceId> menu,
                                   Presenter* presenter, const Audience& audience) {
    State& s = *state_;
    if (menu && !s.menus.contains(*menu)) {
        return Error{"this page holds no menu " + number(*menu)};
    }
    auto& slot = s.bar.parts[part_index(part)];
    const std::optional<ResourceId> before = slot;
    slot = menu;
    if (!s.bar.control && menu) {
        auto control = presenter == nullptr
                           ? Result<std::unique_ptr<MenuBarControl>>(no_presenter())
                           : presenter->take_menu_bar(State::choice_callback(
                                 state_, ChoiceSource::menu_bar, 0, audience));
        if (!control) {
            slot = before;
            return control.error();
        }
        s.bar.control = std::move(control.value());
    }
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
        icon.identifier = "tray-" + number(id);
    }
    if (find_tray(icon.identifier)) {
        return Error{"the page has a tray icon \"" + icon.identifier + "\" already"};
    }
    if (icon.menu && !s.menus.contains(*icon.menu)) {
        return Error{"this page holds no menu " + number(*icon.menu)};
    }
    TrayView view = s.tray_view(icon);
    TrayCallbacks callbacks{
        [weak = std::weak_ptr(state_), id, audience](Activation activation, Point at) {
            if (auto live = weak.lock(); live && audience.bus != nullptr) {
                live->activate(id, activation, at, audience);
            }
        },
        State::choice_callback(state_, ChoiceSource::tray, id, audience)};
    auto publication = presenter.publish_tray(view, std::move(callbacks));
    if (!publication) {
        return publication.error();
    }
    ++s.next_id;
    icon.publication = std::move(publication.value());
    icon.shown = std::move(view);
    s.trays.emplace(id, std::move(icon));
    return id;
}

const tray::Icon* PageResources::tray(ResourceId id) const {
    const auto found = state_->trays.find(id);
    return found == state_->trays.end() ? nullptr : &found->second;
}

tray::Icon* PageResources::tray(ResourceId id) {
    const auto found = state_->trays.find(id);
    return found == state_->trays.end() ? nullptr : &found->second;
}

std::optional<ResourceId> PageResources::find_tray(std::string_view identifier) const {
    for (const auto& [id, icon] : state_->trays) {
        if (icon.identifier == identifier) {
            return id;
        }
    }
    return std::nullopt;
}

}  // namespace keluna::shell::bridge
