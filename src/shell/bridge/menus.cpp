/*
 * Answers a page's requests about menus: reads and checks the JSON arguments, has PageResources
 * make, change or place menus and items, and replies with JSON or an Error. A create request
 * passes through DescriptionReader first, which turns nested JSON into a MenuDescription or
 * ItemDescription, and PageResources gets it once the whole tree has been read. Requests on
 * existing menus and items look up the ids they name, mostly through menu_argument and
 * item_argument, then act through shared helpers such as put, set_bar and on_item. The state
 * between requests lives in PageResources, keyed by id.
 */
#include "shell/bridge/menus.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>

#include <nlohmann/json.hpp>

#include "shell/bridge/server.hpp"

namespace keluna::shell::bridge::menus {
namespace {

using Json = nlohmann::json;

// The pairs serve both directions: kind_name goes from kind to name for answers,
// DescriptionReader::item from name to kind for requests, so pages read and write the same words.
struct KindName {
    ItemKind kind;
    std::string_view name;
};
constexpr std::array<KindName, 5> kKindNames{{
    {ItemKind::normal, "normal"},
    {ItemKind::check, "check"},
    {ItemKind::separator, "separator"},
    {ItemKind::submenu, "submenu"},
    {ItemKind::standard, "standard"},
}};

// The search result is dereferenced unchecked, so `kind` must have a row in kKindNames; a new
// ItemKind needs one before it can be described or named in an error.
std::string_view kind_name(ItemKind kind) {
    return std::find_if(kKindNames.begin(), kKindNames.end(),
                        [kind](const KindName& k) { return k.kind == kind; })
        ->name;
}

// The arguments each kind of description takes; "menu" describes a menu.
std::span<const std::string_view> keys_of(std::string_view kind) {
    // The lists are static because the returned span merely points at them and has to stay valid
    // after the call.
    static constexpr std::string_view kMenu[] = {"kind", "items"};
    static constexpr std::string_view kNormal[] = {"kind",    "text",        "action",
                                                   "enabled", "accelerator", "icon"};
    static constexpr std::string_view kCheck[] = {"kind",        "text", "action", "enabled",
                                                  "accelerator", "icon", "checked"};
    static constexpr std::string_view kSubmenu[] = {"kind", "text",  "enabled",
                                                    "icon", "items", "menu"};
    // A standard item takes nothing but its role: standard_entry supplies its text and shortcut,
    // so a page that passes its own is refused.
    static constexpr std::string_view kStandard[] = {"kind", "role"};
    static constexpr std::string_view kSeparator[] = {"kind"};
    if (kind == "menu") {
        return kMenu;
    }
    if (kind == "normal") {
        return kNormal;
    }
    if (kind == "check") {
        return kCheck;
    }
    if (kind == "submenu") {
        return kSubmenu;
    }
    // Whatever was not matched above gets the separator's list, even an unknown name, so the kind
    // has to be checked beforehand, as DescriptionReader::item does.
    return kind == "standard" ? std::span<const std::string_view>(kStandard) : kSeparator;
}

// Puts the place in front of the message: `where` "items[2]" gives "items[2]: ...". It does not
// notice an earlier prefix, so an error should pass through here once.
Error within(std::string_view where, const Error& error) {
    return where.empty() ? error : Error{std::string(where) + ": " + error.message};
}

// One of the shell's own items: its text and keys are the shell's.
Item standard_entry(const StandardItem& standard, std::string_view product) {
    Item item;
    item.kind = ItemKind::standard;
    item.text = with_product_name(standard.text, product);
    item.role = standard.role;
    // The first of the standard item's keys becomes the accelerator. If it does not parse, the
    // item is simply left without one; that is not an error.
    if (auto key = parse_accelerator(standard.keys[0]); key) {
        item.accelerator = key.value();
    }
    return item;
}

// ---- Arguments of items ----

Result<std::optional<std::string>> action_argument(const Arguments& args) {
    auto action = args.optional_string("action");
    // The size counts bytes, not characters: 128 letters of two UTF-8 bytes already fill the 256.
    // If the argument itself could not be read, this test is skipped and the last line hands that
    // error on.
    if (action && action.value() && action.value()->size() > kMaxActionBytes) {
        return Error{"argument \"action\" must be text of at most " +
                     std::to_string(kMaxActionBytes) + " bytes"};
    }
    return action;
}

Result<std::optional<Accelerator>> accelerator_argument(const Arguments& args,
                                                        std::string_view product) {
    auto text = args.optional_string("accelerator");
    if (!text) {
        return text.error();
    }
    // No text is a success that means "no shortcut"; set_accelerator uses this to take one away.
    if (!text.value()) {
        return std::optional<Accelerator>{};
    }
    auto accelerator = parse_accelerator(*text.value());
    if (!accelerator) {
        return accelerator.error();
    }
    // The shell's own keys stay the shell's: a page's item cannot take Reload or Quit away.
    if (const std::string owner = shell_key_owner(accelerator.value(), product); !owner.empty()) {
        return Error{"shortcut \"" + *text.value() + "\" is the shell's own (" + owner + ")"};
    }
    return std::optional<Accelerator>{std::move(accelerator.value())};
}

// ---- Reading descriptions ----

class DescriptionReader {
public:
    explicit DescriptionReader(const Call& call) : call_(call) {}

    // `where` names the description in errors ("items[2]"), empty at the top.
    Result<MenuDescription> menu(const Json& object, const std::string& where) {
        const Arguments args(object);
        if (Status keys = only_keys_of(object, "menu"); !keys) {
            return within(where, keys.error());
        }
        return items_of(args, where);
    }

    // Reads one description with everything beneath it: for a submenu it calls submenu_of, that
    // calls items_of, and that calls back here for the nested entries. The first error ends the
    // whole reading.
    Result<ItemDescription> item(const Json& object, const std::string& where) {
        const Arguments args(object);
        auto kind_text = args.optional_string("kind");
        if (!kind_text) {
            return within(where, kind_text.error());
        }
        // A description without "kind" is a normal item here, whereas create takes the same
        // omission at the top to mean a menu.
        const std::string kind = kind_text.value().value_or("normal");
        const auto* known = std::find_if(kKindNames.begin(), kKindNames.end(),
                                         [&kind](const KindName& k) { return k.name == kind; });
        if (known == kKindNames.end()) {
            return within(where, Error{"argument \"kind\" must be \"normal\", \"check\", "
                                       "\"separator\", \"submenu\" or \"standard\""});
        }
        // Comes after the kind is known to be valid, which keys_of needs, and before the values
        // are read. A key that belongs to another kind is thus refused instead of ignored:
        // "checked" on a normal item is an error.
        if (Status keys = only_keys_of(object, kind); !keys) {
            return within(where, keys.error());
        }
        auto description = fields(args, known->kind);
        if (!description) {
            return within(where, description.error());
        }
        if (known->kind == ItemKind::submenu) {
            if (Status submenu = submenu_of(args, description.value(), where); !submenu) {
                // Returned as it is, because submenu_of has already named the place; wrapping it
                // again would give "items[2]: items[2]: ...".
                return submenu.error();
            }
        }
        return description;
    }

private:
    static Status only_keys_of(const Json& object, std::string_view kind) {
        const auto keys = keys_of(kind);
        for (const auto& [key, value] : object.items()) {
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                return Error{"argument \"" + key + "\" does not apply to " +
                             (kind == "menu" ? std::string("a menu")
                                             : "an item of kind \"" + std::string(kind) + "\"")};
            }
        }
        return {};
    }

    Result<MenuDescription> items_of(const Arguments& args, const std::string& where) {
        MenuDescription description;
        const Json* items = args.find("items");
        // A missing "items" and a null one both mean an empty menu.
        if (items == nullptr || items->is_null()) {
            return description;
        }
        if (!items->is_array()) {
            return within(where, Error{"argument \"items\" must be an array of item descriptions"});
        }
        // Tested before the loop, so an array over the limit is refused without reading its
        // entries.
        if (items->size() > kMaxItemsPerMenu) {
            return within(
                where, Error{"a menu has at most " + std::to_string(kMaxItemsPerMenu) + " items"});
        }
        // The path grows with the nesting: at the top the first entry is "items[0]", and within
        // "items[2]" it is "items[2].items[0]". Errors from item() already carry this path and are
        // passed on unchanged.
        for (std::size_t i = 0; i < items->size(); ++i) {
            const std::string at =
                (where.empty() ? "" : where + ".") + "items[" + std::to_string(i) + "]";
            if (!(*items)[i].is_object()) {
                return Error{at + ": an item description must be an object"};
            }
            auto item_description = item((*items)[i], at);
            if (!item_description) {
                return item_description.error();
            }
            description.items.push_back(std::move(item_description.value()));
        }
        return description;
    }

    // What an item of that kind says of itself; a submenu's menu aside.
    Result<ItemDescription> fields(const Arguments& args, ItemKind kind) {
        ItemDescription description;
        Item& item = description.item;
        item.kind = kind;
        // A separator has nothing but its kind; its other fields keep the defaults of Item.
        if (kind == ItemKind::separator) {
            return description;
        }
        if (kind == ItemKind::standard) {
            if (Status role = standard(args, item); !role) {
                return role.error();
            }
            return description;
        }
        auto text = args.shown_text("text", kMaxTextCharacters);
        auto enabled = args.optional_boolean("enabled", true);
        auto icon = images::held_image(call_.services.resources, args, "icon");
        // The three are read first and judged together. If several fail, the error of the text
        // wins, then that of "enabled", then that of the icon.
        if (!text || !enabled || !icon) {
            return !text ? text.error() : !enabled ? enabled.error() : icon.error();
        }
        item.text = std::move(text.value());
        item.enabled = enabled.value();
        item.icon = std::move(icon.value());
        // Submenu items are done here: keys_of allows them no action, accelerator or "checked",
        // and item() goes on to submenu_of for their menu.
        if (kind == ItemKind::submenu) {
            return description;
        }
        auto action = action_argument(args);
        auto accelerator = accelerator_argument(args, call_.services.settings.product_name);
        // For a normal item only_keys_of has already refused "checked", so this gives the default,
        // false.
        auto checked = args.optional_boolean("checked", false);
        if (!action || !accelerator || !checked) {
            return !action ? action.error() : !accelerator ? accelerator.error() : checked.error();
        }
        item.action = std::move(action.value());
        item.accelerator = std::move(accelerator.value());
        item.checked = checked.value();
        return description;
    }

    Status standard(const Arguments& args, Item& item) {
        auto name = args.string("role");
        if (!name) {
            return name.error();
        }
        const StandardItem* role = find_standard_role(name.value());
        if (role == nullptr) {
            return Error{"\"" + name.value() +
                         "\" is no role of the shell's (roles: " + standard_role_names() + ")"};
        }
        // Overwrites the whole item, including the kind that fields set; standard_entry sets the
        // same kind again.
        item = standard_entry(*role, call_.services.settings.product_name);
        return {};
    }

    // Errors of the items it describes name where they are themselves.
    Status submenu_of(const Arguments& args, ItemDescription& description,
                      const std::string& where) {
        if (args.has("items") && args.has("menu")) {
            return within(where, Error{"a submenu item takes \"items\" or \"menu\", not both"});
        }
        if (args.has("menu")) {
            auto menu = args.identifier("menu");
            if (!menu) {
                return within(where, menu.error());
            }
            // Just the id is noted. Unlike menu_argument, this does not look the menu up, so
            // whoever makes the item from the description has to resolve it.
            description.taken_submenu = menu.value();
            return {};
        }
        auto items = items_of(args, where);
        if (!items) {
            return items.error();
        }
        // Set even when "items" was left out, so a submenu item described by its text alone gets
        // an empty menu.
        description.new_submenu = std::move(items.value());
        return {};
    }

    const Call& call_;
};

// ---- Answers ----

Json describe_menu(const PageResources& resources, ResourceId id);

// Shows a submenu in full, through describe_menu, which comes back here for the nested items; the
// recursion ends because a menu must not lie within itself. `id` has to name an existing item, as
// the pointer is not checked. Absent values become null, so the answer has the same ten keys
// whatever the kind.
Json describe_item(const PageResources& resources, ResourceId id) {
    const Item& item = *resources.item(id);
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
        {"submenu", item.submenu ? describe_menu(resources, *item.submenu) : Json(nullptr)},
    };
}

// Keeps the menu's own order, so a position in the array is the index that remove_at and get take.
// The menu must exist.
Json describe_items(const PageResources& resources, ResourceId menu) {
    Json items = Json::array();
    for (ResourceId item : resources.menu(menu)->items) {
        items.push_back(describe_item(resources, item));
    }
    return items;
}

Json describe_menu(const PageResources& resources, ResourceId id) {
    return Json{{"id", id}, {"kind", "menu"}, {"items", describe_items(resources, id)}};
}

// ---- Arguments that name what the page holds ----

Result<ResourceId> menu_argument(const Call& call, std::string_view key = "menu") {
    auto id = call.args.identifier(key);
    if (!id) {
        return id.error();
    }
    // This lookup is what lets callers dereference resources.menu(id) without a test of their own,
    // as put, remove_at and find_action do.
    if (call.services.resources.menu(id.value()) == nullptr) {
        return Error{"this page holds no menu " + std::to_string(id.value())};
    }
    return id.value();
}

// A menu, or null: the argument must be there.
Result<std::optional<ResourceId>> nullable_menu_argument(const Call& call) {
    const nlohmann::json* value = call.args.find("menu");
    // Leaving the argument out is an error while null is a value, so a request that forgot "menu"
    // does not end up clearing a part of the bar.
    if (value == nullptr) {
        return Error{"argument \"menu\" is missing (null ends it)"};
    }
    if (value->is_null()) {
        return std::optional<ResourceId>{};
    }
    auto menu = menu_argument(call);
    if (!menu) {
        return menu.error();
    }
    return std::optional<ResourceId>{menu.value()};
}

Result<std::pair<ResourceId, Item*>> item_argument(Call& call) {
    auto id = call.args.identifier("item");
    if (!id) {
        return id.error();
    }
    // Points at the item PageResources holds, not at a copy: on_item hands it to the setters,
    // which change it in place.
    Item* item = call.services.resources.item(id.value());
    if (item == nullptr) {
        return Error{"this page holds no menu item " + std::to_string(id.value())};
    }
    return std::pair{id.value(), item};
}

Result<std::size_t> index_argument(const Call& call) {
    // Read the same way as an id. The upper bound is not tested here because it depends on the
    // menu; remove_at and get compare with the item count themselves.
    auto index = call.args.identifier("index");
    if (!index) {
        return index.error();
    }
    return static_cast<std::size_t>(index.value());
}

// Puts the item into the menu at the position `where` gives for the menu's item count.
template <class Where>
Result<Json> put(Call& call, Where&& where) {
    auto menu = menu_argument(call);
    if (!menu) {
        return menu.error();
    }
    auto item = item_argument(call);
    if (!item) {
        return item.error();
    }
    PageResources& resources = call.services.resources;
    // The count is taken before the item goes in. For a menu of 3 items, at 0 to 2, append gets 3,
    // the place after the last, and prepend gets 0; insert ignores the count and reads "index".
    auto index = std::forward<Where>(where)(resources.menu(menu.value())->items.size());
    if (!index) {
        return index.error();
    }
    if (Status put = resources.insert(menu.value(), item->first, index.value()); !put) {
        return put.error();
    }
    return Json(nullptr);
}

// Common to the four requests that fill a part of the menu bar; they differ in `part` alone. A
// null "menu" travels on as an empty optional, which ends that part.
Result<Json> set_bar(Call& call, BarPart part) {
    auto menu = nullable_menu_argument(call);
    if (!menu) {
        return menu.error();
    }
    if (Status set = call.services.resources.set_menu_bar(part, menu.value(),
                                                          call.services.presenter, call.audience());
        !set) {
        return set.error();
    }
    return Json(nullptr);
}

// `change(item)` on the item the request names, unless its kind is one of `refused`.
template <class Change>
Result<Json> on_item(Call& call, std::initializer_list<ItemKind> refused, Change&& change) {
    auto item = item_argument(call);
    if (!item) {
        return item.error();
    }
    const ItemKind kind = item->second->kind;
    // Comes before `change`, so a refused item is left untouched and the request's other arguments
    // are not read. An empty list refuses nothing, which is how text, is_enabled and is_checked
    // answer for items of whatever kind.
    if (std::find(refused.begin(), refused.end(), kind) != refused.end()) {
        return Error{"item " + std::to_string(item->first) + " is of kind \"" +
                     std::string(kind_name(kind)) + "\", which has no such thing"};
    }
    return std::forward<Change>(change)(*item->second);
}

// Sets the item's flag from the boolean argument `key`.
Result<Json> set_flag(Call& call, std::string_view key, bool Item::*flag,
                      std::initializer_list<ItemKind> refused) {
    return on_item(call, refused, [&](Item& item) {
        auto value = call.args.boolean(key);
        if (!value) {
            // Both returns spell out Result<Json> because the lambda's return type is deduced and
            // has to be the same in each.
            return Result<Json>(value.error());
        }
        item.*flag = value.value();
        return Result<Json>(nullptr);
    });
}

// The first item depth first, submenus included, with that action.
std::optional<ResourceId> find_action(const PageResources& resources, ResourceId menu,
                                      std::string_view action) {
    for (ResourceId id : resources.menu(menu)->items) {
        const Item& item = *resources.item(id);
        // An item without an action holds an empty optional, which equals no text, not even an
        // empty one.
        if (item.action == action) {
            return id;
        }
        // A submenu is searched before the next sibling, so a match deep inside the first item
        // wins over one on the second item itself.
        if (item.submenu) {
            if (auto found = find_action(resources, *item.submenu, action)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

// The standard menu bar as a description: one submenu item a menu, separators between the
// sections.
MenuDescription default_menu(std::string_view product) {
    MenuDescription bar;
    for (const std::string_view title : standard_menu_titles()) {
        ItemDescription menu;
        menu.item.kind = ItemKind::submenu;
        // An empty title marks the menu named after the product; its items are those whose own
        // `menu` is empty too.
        menu.item.text = title.empty() ? std::string(product) : std::string(title);
        // Has to be set before the loop, which dereferences it. A title that no standard item
        // belongs to ends up with an empty menu.
        menu.new_submenu = MenuDescription{};
        const StandardItem* previous = nullptr;
        for (const StandardItem& standard : standard_items()) {
            if (standard.menu != title) {
                continue;
            }
            auto& items = menu.new_submenu->items;
            // Separators go between neighbours of different sections: sections 1, 1, 2 give item,
            // item, separator, item. `previous` starts null, so none stands at the top. Items of
            // one section must be adjacent in standard_items(), or separators would split them.
            if (previous != nullptr && previous->section != standard.section) {
                items.emplace_back().item.kind = ItemKind::separator;
            }
            previous = &standard;
            items.emplace_back().item = standard_entry(standard, product);
        }
        bar.items.push_back(std::move(menu));
    }
    return bar;
}

}  // namespace

// ---- The requests ----

Result<Json> create(Call& call) {
    auto kind = call.args.optional_string("kind");
    if (!kind) {
        return kind.error();
    }
    DescriptionReader read(call);
    PageResources& resources = call.services.resources;
    // Without "kind" the request makes a menu. Other names go to read.item, which reads "kind"
    // again and refuses the ones it does not know.
    if (kind.value().value_or("menu") == "menu") {
        auto description = read.menu(call.args.object(), "");
        if (!description) {
            return description.error();
        }
        auto id = resources.create_menu(description.value());
        if (!id) {
            return id.error();
        }
        return describe_menu(resources, id.value());
    }
    auto description = read.item(call.args.object(), "");
    if (!description) {
        return description.error();
    }
    auto id = resources.create_item(description.value());
    if (!id) {
        return id.error();
    }
    return describe_item(resources, id.value());
}

Result<Json> create_default(Call& call) {
    PageResources& resources = call.services.resources;
    // Takes the same path as a page's own description, so the result has ids like other menus and
    // the page can go on to change it.
    auto id = resources.create_menu(default_menu(call.services.settings.product_name));
    if (!id) {
        return id.error();
    }
    return describe_menu(resources, id.value());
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
    auto menu = menu_argument(call);
    if (!menu) {
        return menu.error();
    }
    auto item = call.args.identifier("item");
    if (!item) {
        return item.error();
    }
    // The item's id is passed on without a lookup here; the Status of resources.remove decides
    // whether the request fails.
    if (Status removed = call.services.resources.remove(menu.value(), item.value()); !removed) {
        return removed.error();
    }
    return Json(nullptr);
}

Result<Json> remove_at(Call& call) {
    auto menu = menu_argument(call);
    if (!menu) {
        return menu.error();
    }
    auto index = index_argument(call);
    if (!index) {
        return index.error();
    }
    PageResources& resources = call.services.resources;
    const auto& items = resources.menu(menu.value())->items;
    if (index.value() >= items.size()) {
        return Error{"menu " + std::to_string(menu.value()) + " has " +
                     std::to_string(items.size()) + " items; there is none at " +
                     std::to_string(index.value())};
    }
    // Copied before the removal because `items` refers to the menu's own list. The id is the
    // answer, so the page learns which item was taken out.
    const ResourceId item = items[index.value()];
    if (Status removed = resources.remove(menu.value(), item); !removed) {
        return removed.error();
    }
    return Json(item);
}

Result<Json> items(Call& call) {
    auto menu = menu_argument(call);
    if (!menu) {
        return menu.error();
    }
    return describe_items(call.services.resources, menu.value());
}

Result<Json> get(Call& call) {
    auto menu = menu_argument(call);
    if (!menu) {
        return menu.error();
    }
    const PageResources& resources = call.services.resources;
    // "action" takes precedence: when it is given, "index" is not read. An action that no item has
    // gives null.
    if (call.args.has("action")) {
        auto action = call.args.string("action");
        if (!action) {
            return action.error();
        }
        const auto found = find_action(resources, menu.value(), action.value());
        return found ? describe_item(resources, *found) : Json(nullptr);
    }
    if (!call.args.has("index")) {
        return Error{"give the item's \"index\" or its \"action\""};
    }
    auto index = index_argument(call);
    if (!index) {
        return index.error();
    }
    const auto& items = resources.menu(menu.value())->items;
    // A position past the end answers null here, while remove_at treats it as an error.
    return index.value() < items.size() ? describe_item(resources, items[index.value()])
                                        : Json(nullptr);
}

Result<Json> popup(Call& call) {
    // Asked for first, so a call without a presenter fails before its arguments are looked at.
    auto presenter = call.presenter();
    if (!presenter) {
        return presenter.error();
    }
    auto menu = menu_argument(call);
    if (!menu) {
        return menu.error();
    }
    std::optional<Point> at;
    // One coordinate is enough to ask for a position, and then both are read. With neither, `at`
    // stays empty and popup is called without a position.
    if (call.args.has("x") || call.args.has("y")) {
        auto x = call.args.number("x");
        auto y = call.args.number("y");
        if (!x || !y) {
            return !x ? x.error() : y.error();
        }
        at = Point{x.value(), y.value()};
    }
    if (Status shown =
            call.services.resources.popup(menu.value(), at, *presenter.value(), call.audience());
        !shown) {
        return shown.error();
    }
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
    // Standard items are refused because their text is the shell's. The new text is assigned after
    // it has been checked, so a failed request leaves the old one.
    return on_item(call, {ItemKind::separator, ItemKind::standard}, [&call](Item& item) {
        auto text = call.args.shown_text("text", kMaxTextCharacters);
        if (!text) {
            return Result<Json>(text.error());
        }
        item.text = std::move(text.value());
        return Result<Json>(nullptr);
    });
}

Result<Json> is_enabled(Call& call) {
    return on_item(call, {}, [](Item& item) { return Result<Json>(item.enabled); });
}

Result<Json> set_enabled(Call& call) {
    // Standard items can be switched here although their description has no "enabled".
    return set_flag(call, "enabled", &Item::enabled, {ItemKind::separator});
}

Result<Json> is_checked(Call& call) {
    return on_item(call, {}, [](Item& item) { return Result<Json>(item.checked); });
}

Result<Json> set_checked(Call& call) {
    // Lists the kinds that have no check mark; a new ItemKind would be accepted until it is added.
    return set_flag(call, "checked", &Item::checked,
                    {ItemKind::normal, ItemKind::separator, ItemKind::submenu, ItemKind::standard});
}

Result<Json> set_icon(Call& call) {
    return on_item(call, {ItemKind::separator}, [&call](Item& item) {
        // Tells a missing argument from a null one: null takes the icon away, while leaving
        // "image" out is refused.
        if (call.args.find("image") == nullptr) {
            return Result<Json>(Error{"argument \"image\" is missing (null takes the icon away)"});
        }
        auto image = images::held_image(call.services.resources, call.args, "image");
        if (!image) {
            return Result<Json>(image.error());
        }
        item.icon = std::move(image.value());
        return Result<Json>(nullptr);
    });
}

Result<Json> set_accelerator(Call& call) {
    return on_item(
        call, {ItemKind::separator, ItemKind::submenu, ItemKind::standard}, [&call](Item& item) {
            if (call.args.find("accelerator") == nullptr) {
                return Result<Json>(
                    Error{"argument \"accelerator\" is missing (null takes it away)"});
            }
            // Applies the rules used at creation, so a shortcut of the shell's own is refused here
            // as well, and the item then keeps the one it had.
            auto accelerator = accelerator_argument(call.args, call.services.settings.product_name);
            if (!accelerator) {
                return Result<Json>(accelerator.error());
            }
            item.accelerator = std::move(accelerator.value());
            return Result<Json>(nullptr);
        });
}

}  // namespace keluna::shell::bridge::menus
