/*
 * Answers a page's menu requests by reading and changing the tree of menus and items that the page
 * holds. Arguments are checked first, and the first failure ends the request with its error.
 * Shared helpers then do the work: put places an item, on_item refuses unsuitable kinds before it
 * runs a change, and set_bar hands a part of the menu bar to the page's resources. Creation and
 * the lookups answer JSON described afresh from the tree; changes answer null, except that
 * remove_at answers the identifier of the item it took out.
 */
#include "shell/bridge/menus/requests.hpp"

#include <algorithm>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "shell/bridge/call.hpp"
#include "shell/bridge/images.hpp"
#include "shell/bridge/menus/description.hpp"
#include "shell/bridge/resources.hpp"

namespace keluna::shell::bridge::menus {
namespace {

using Json = nlohmann::json;

// ---- Answers ----

Json describe_menu(const Tree& tree, ResourceId id);

// The tree must hold the item, as the lookup is used without a test. A submenu is described in
// full by way of describe_menu and describe_items, which come back here, so the answer grows with
// everything below the item.
Json describe_item(const Tree& tree, ResourceId id) {
    const Item& item = *tree.item(id);
    return Json{
        {"id", id},
        {"kind", kind_name(item.kind)},
        {"text", item.text},
        {"action", item.action ? Json(*item.action) : Json(nullptr)},
        {"enabled", item.enabled},
        {"checked", item.checked},
        {"accelerator",
         item.accelerator ? Json(accelerator_text(*item.accelerator)) : Json(nullptr)},
        {"icon", item.icon ? Json{{"width", item.icon->width}, {"height", item.icon->height}}
                           : Json(nullptr)},
        {"role", item.role ? Json(standard_item(*item.role).name) : Json(nullptr)},
        {"submenu", item.submenu ? describe_menu(tree, *item.submenu) : Json(nullptr)},
    };
}

Json describe_items(const Tree& tree, ResourceId menu) {
    Json items = Json::array();
    for (ResourceId item : tree.menu(menu)->items) {
        items.push_back(describe_item(tree, item));
    }
    return items;
}

Json describe_menu(const Tree& tree, ResourceId id) {
    return Json{{"id", id}, {"kind", "menu"}, {"items", describe_items(tree, id)}};
}

// ---- Arguments that name what the page holds ----

Tree& tree_of(const Call& call) {
    return call.services.resources.menus();
}

// Once this succeeds, callers use tree.menu(id) without testing it for null.
Result<ResourceId> menu_argument(const Call& call, std::string_view key = "menu") {
    KELUNA_TRY(const ResourceId id, call.args.identifier(key));
    if (tree_of(call).menu(id) == nullptr) {
        return Error{"this page holds no menu " + std::to_string(id)};
    }
    return id;
}

// A menu, or null: the argument must be there.
Result<std::optional<ResourceId>> nullable_menu_argument(const Call& call) {
    const nlohmann::json* value = call.args.find("menu");
    if (value == nullptr) {
        return Error{"argument \"menu\" is missing (null ends it)"};
    }
    if (value->is_null()) {
        return std::optional<ResourceId>{};
    }
    KELUNA_TRY(const ResourceId menu, menu_argument(call));
    return std::optional<ResourceId>{menu};
}

// The pointer leads into the page's tree: writing through it changes the item itself, which the
// setters rely on.
Result<std::pair<ResourceId, Item*>> item_argument(Call& call) {
    KELUNA_TRY(const ResourceId id, call.args.identifier("item"));
    Item* item = tree_of(call).item(id);
    if (item == nullptr) {
        return Error{"this page holds no menu item " + std::to_string(id)};
    }
    return std::pair{id, item};
}

// Read with the reader for identifiers, as both are unsigned numbers. The range is left to the
// callers: remove_at refuses an index past the end, get answers null, and insert passes it on to
// the tree.
Result<std::size_t> index_argument(const Call& call) {
    KELUNA_TRY(const std::uint64_t index, call.args.identifier("index"));
    return static_cast<std::size_t>(index);
}

// Puts the item into the menu at the position `where` gives for the menu's item count.
template <class Where>
Result<Json> put(Call& call, Where&& where) {
    KELUNA_TRY(const ResourceId menu, menu_argument(call));
    KELUNA_TRY(const auto item, item_argument(call));
    Tree& tree = tree_of(call);
    // The count is taken before the item goes in: with three items, append gives 3, just past the
    // last, while prepend ignores it and gives 0. A bad menu or item is reported before a bad
    // index.
    KELUNA_TRY(const std::size_t index, std::forward<Where>(where)(tree.menu(menu)->items.size()));
    KELUNA_RETURN_IF_ERROR(tree.insert(menu, item.first, index));
    return Json(nullptr);
}

Result<Json> set_bar(Call& call, BarPart part) {
    KELUNA_TRY(const std::optional<ResourceId> menu, nullable_menu_argument(call));
    KELUNA_RETURN_IF_ERROR(
        call.services.resources.set_menu_bar(part, menu, call.services.presenter, call.audience()));
    return Json(nullptr);
}

// `change(item)` on the item the request names, unless its kind is one of `refused`.
template <class Change>
Result<Json> on_item(Call& call, std::initializer_list<ItemKind> refused, Change&& change) {
    KELUNA_TRY(const auto item, item_argument(call));
    const ItemKind kind = item.second->kind;
    // Tested before `change` runs, so an unsuitable item is reported ahead of a mistake in the
    // remaining arguments. An empty `refused` lets all kinds through, as text, is_enabled and
    // is_checked do.
    if (std::find(refused.begin(), refused.end(), kind) != refused.end()) {
        return Error{"item " + std::to_string(item.first) + " is of kind \"" +
                     std::string(kind_name(kind)) + "\", which has no such thing"};
    }
    return std::forward<Change>(change)(*item.second);
}

// Sets the item's flag from the boolean argument `key`.
Result<Json> set_flag(Call& call, std::string_view key, bool Item::*flag,
                      std::initializer_list<ItemKind> refused) {
    return on_item(call, refused, [&](Item& item) -> Result<Json> {
        KELUNA_TRY(item.*flag, call.args.boolean(key));
        return Json(nullptr);
    });
}

// The first item depth first, submenus included, with that action.
std::optional<ResourceId> find_action(const Tree& tree, ResourceId menu, std::string_view action) {
    for (ResourceId id : tree.menu(menu)->items) {
        const Item& item = *tree.item(id);
        // An item without an action matches no text, not even an empty one. An item's submenu is
        // searched before the next item: where a submenu holding "save" comes ahead of a plain
        // item "save", the one inside the submenu is found.
        if (item.action == action) {
            return id;
        }
        if (item.submenu) {
            if (auto found = find_action(tree, *item.submenu, action)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// ---- The requests ----

Result<Json> create(Call& call) {
    KELUNA_TRY(const std::optional<std::string> kind, call.args.optional_string("kind"));
    DescriptionReader read(call.services.resources, call.services.settings.product_name);
    PageResources& resources = call.services.resources;
    // Without a kind this makes a menu, unlike a description inside "items", where no kind means a
    // normal item. A page that wants a single normal item must therefore say so.
    if (kind.value_or("menu") == "menu") {
        // The whole description is read before create_menu runs, so a mistake deep inside it makes
        // nothing. The answer is described from the tree, which gives the page the identifiers of
        // the nested items as well.
        KELUNA_TRY(const MenuDescription description, read.menu(call.args.object(), ""));
        KELUNA_TRY(const ResourceId id, resources.create_menu(description));
        return describe_menu(resources.menus(), id);
    }
    KELUNA_TRY(const ItemDescription description, read.item(call.args.object(), ""));
    KELUNA_TRY(const ResourceId id, resources.create_item(description));
    return describe_item(resources.menus(), id);
}

Result<Json> create_default(Call& call) {
    PageResources& resources = call.services.resources;
    // The standard bar goes through the same create_menu as a page's own, so the page can address
    // its items in later requests.
    KELUNA_TRY(const ResourceId id,
               resources.create_menu(default_menu(call.services.settings.product_name)));
    return describe_menu(resources.menus(), id);
}

Result<Json> append(Call& call) {
    return put(call, [](std::size_t count) { return Result<std::size_t>(count); });
}

Result<Json> prepend(Call& call) {
    return put(call, [](std::size_t) { return Result<std::size_t>(std::size_t{0}); });
}

Result<Json> insert(Call& call) {
    return put(call, [&call](std::size_t) { return index_argument(call); });
}

Result<Json> remove(Call& call) {
    KELUNA_TRY(const ResourceId menu, menu_argument(call));
    // Only the number is read, without the lookup of item_argument; an error from tree.remove ends
    // the request.
    KELUNA_TRY(const ResourceId item, call.args.identifier("item"));
    KELUNA_RETURN_IF_ERROR(tree_of(call).remove(menu, item));
    return Json(nullptr);
}

Result<Json> remove_at(Call& call) {
    KELUNA_TRY(const ResourceId menu, menu_argument(call));
    KELUNA_TRY(const std::size_t index, index_argument(call));
    Tree& tree = tree_of(call);
    const auto& items = tree.menu(menu)->items;
    if (index >= items.size()) {
        return Error{"menu " + std::to_string(menu) + " has " + std::to_string(items.size()) +
                     " items; there is none at " + std::to_string(index)};
    }
    // Copied out before the removal, since `items` refers to the menu's own list. The identifier
    // is also the answer, telling the page which item stood there.
    const ResourceId item = items[index];
    KELUNA_RETURN_IF_ERROR(tree.remove(menu, item));
    return Json(item);
}

Result<Json> items(Call& call) {
    KELUNA_TRY(const ResourceId menu, menu_argument(call));
    return describe_items(tree_of(call), menu);
}

Result<Json> get(Call& call) {
    KELUNA_TRY(const ResourceId menu, menu_argument(call));
    const Tree& tree = tree_of(call);
    // "action" wins where both are given. It searches submenus too, while "index" counts only the
    // menu's own items.
    if (call.args.has("action")) {
        KELUNA_TRY(const std::string action, call.args.string("action"));
        const auto found = find_action(tree, menu, action);
        return found ? describe_item(tree, *found) : Json(nullptr);
    }
    if (!call.args.has("index")) {
        return Error{"give the item's \"index\" or its \"action\""};
    }
    KELUNA_TRY(const std::size_t index, index_argument(call));
    const auto& items = tree.menu(menu)->items;
    return index < items.size() ? describe_item(tree, items[index]) : Json(nullptr);
}

Result<Json> popup(Call& call) {
    KELUNA_TRY(Presenter* const presenter, call.presenter());
    KELUNA_TRY(const ResourceId menu, menu_argument(call));
    std::optional<Point> at;
    // Either coordinate makes both required; with neither, `at` stays empty and no position is
    // passed on.
    if (call.args.has("x") || call.args.has("y")) {
        KELUNA_TRY(const double x, call.args.number("x"));
        KELUNA_TRY(const double y, call.args.number("y"));
        at = Point{x, y};
    }
    KELUNA_RETURN_IF_ERROR(call.services.resources.popup(menu, at, *presenter, call.audience()));
    return Json(nullptr);
}

Result<Json> set_as_application_menu(Call& call) {
    return set_bar(call, BarPart::application_menu);
}

Result<Json> set_as_window_menu(Call& call) {
    return set_bar(call, BarPart::window_menu);
}

Result<Json> set_window_submenu(Call& call) {
    return set_bar(call, BarPart::window_submenu);
}

Result<Json> set_help_submenu(Call& call) {
    return set_bar(call, BarPart::help_submenu);
}

Result<Json> text(Call& call) {
    return on_item(call, {}, [](Item& item) { return Result<Json>(item.text); });
}

Result<Json> set_text(Call& call) {
    return on_item(call, {ItemKind::separator, ItemKind::standard},
                   [&call](Item& item) -> Result<Json> {
                       KELUNA_TRY(item.text, call.args.shown_text("text", kMaxTextCharacters));
                       return Json(nullptr);
                   });
}

Result<Json> is_enabled(Call& call) {
    return on_item(call, {}, [](Item& item) { return Result<Json>(item.enabled); });
}

Result<Json> set_enabled(Call& call) {
    // A standard item may be disabled. If it is a kept role that is reachable nowhere else in the
    // bar, unreachable_kept_items then lists it as missing.
    return set_flag(call, "enabled", &Item::enabled, {ItemKind::separator});
}

Result<Json> is_checked(Call& call) {
    return on_item(call, {}, [](Item& item) { return Result<Json>(item.checked); });
}

Result<Json> set_checked(Call& call) {
    // The list names the kinds to refuse, so a new kind without a check mark has to be added here.
    return set_flag(call, "checked", &Item::checked,
                    {ItemKind::normal, ItemKind::separator, ItemKind::submenu, ItemKind::standard});
}

Result<Json> set_icon(Call& call) {
    return on_item(call, {ItemKind::separator}, [&call](Item& item) -> Result<Json> {
        // Tested here because held_image also serves descriptions, where the icon may be left out.
        if (call.args.find("image") == nullptr) {
            return Error{"argument \"image\" is missing (null takes the icon away)"};
        }
        KELUNA_TRY(item.icon, images::held_image(call.services.resources, call.args, "image"));
        return Json(nullptr);
    });
}

Result<Json> set_accelerator(Call& call) {
    // The refused kinds are those whose descriptions take no "accelerator" either. The new
    // shortcut passes through accelerator_argument as it does at creation, so the shell's own keys
    // are refused here too.
    return on_item(call, {ItemKind::separator, ItemKind::submenu, ItemKind::standard},
                   [&call](Item& item) -> Result<Json> {
                       if (call.args.find("accelerator") == nullptr) {
                           return Error{"argument \"accelerator\" is missing (null takes it away)"};
                       }
                       KELUNA_TRY(
                           item.accelerator,
                           accelerator_argument(call.args, call.services.settings.product_name));
                       return Json(nullptr);
                   });
}

}  // namespace keluna::shell::bridge::menus
