/*
 * Turns a page's JSON into plain descriptions without changing the tree, so a mistake anywhere in
 * them leaves nothing half made. item() settles the kind, refuses keys that kind does not take,
 * reads the fields and then the submenu, whose items come back to item() through items_of. The
 * path in `where` grows on the way down, and the reader that meets the mistake puts it before the
 * message. default_menu builds the same sort of description from the shell's own items instead of
 * a page's JSON.
 */
#include "shell/bridge/menus/description.hpp"

#include <algorithm>
#include <array>
#include <span>

#include <nlohmann/json.hpp>

#include "shell/bridge/arguments.hpp"
#include "shell/bridge/images.hpp"
#include "shell/text/i18n.hpp"

namespace keluna::shell::bridge::menus {
namespace {

using Json = nlohmann::json;

struct KindName {
    ItemKind kind;
    std::string_view name;
};
// Read both ways: item() looks a kind up by name, kind_name by value. "menu" has no row, so an
// item described with that kind is refused.
constexpr std::array<KindName, 5> kKindNames{{
    {ItemKind::normal, "normal"},
    {ItemKind::check, "check"},
    {ItemKind::separator, "separator"},
    {ItemKind::submenu, "submenu"},
    {ItemKind::standard, "standard"},
}};

// The arguments each kind of description takes; "menu" describes a menu.
std::span<const std::string_view> keys_of(std::string_view kind) {
    static constexpr std::string_view kMenu[] = {"kind", "items"};
    static constexpr std::string_view kNormal[] = {"kind",    "text",        "action",
                                                   "enabled", "accelerator", "icon"};
    static constexpr std::string_view kCheck[] = {"kind",        "text", "action", "enabled",
                                                  "accelerator", "icon", "checked"};
    static constexpr std::string_view kSubmenu[] = {"kind", "text",  "enabled",
                                                    "icon", "items", "menu"};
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
    // What is left is taken for a separator, so a kind must be known before it comes here: item()
    // looks it up in kKindNames first, and menu() passes a fixed name.
    return kind == "standard" ? std::span<const std::string_view>(kStandard) : kSeparator;
}

Error within(std::string_view where, const Error& error) {
    // At the top there is no path and the error stays as it is; deeper, the message follows the
    // path, as in "items[2]: argument ...". An error must pass here once only, or its path would
    // stand twice.
    return where.empty() ? error : Error{std::string(where) + ": " + error.message};
}

Status only_keys_of(const Json& object, std::string_view kind) {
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

// One of the shell's own items: its text (in the person's language) and keys are the shell's.
Item standard_entry(const StandardItem& standard, std::string_view product) {
    Item item;
    item.kind = ItemKind::standard;
    item.text = with_product_name(_(standard.text), product);
    item.role = standard.role;
    // Only the first of the item's keys becomes its shortcut. A text that does not parse leaves
    // the item without one instead of failing.
    if (auto key = parse_accelerator(standard.keys[0]); key) {
        item.accelerator = key.value();
    }
    return item;
}

Result<std::optional<std::string>> action_argument(const Arguments& args) {
    auto action = args.optional_string("action");
    // An error or an absent action skips the test and is returned as it came. size() counts bytes,
    // so text outside ASCII reaches the limit with fewer characters.
    if (action && action.value() && action.value()->size() > kMaxActionBytes) {
        return Error{"argument \"action\" must be text of at most " +
                     std::to_string(kMaxActionBytes) + " bytes"};
    }
    return action;
}

}  // namespace

// The search result is used without a test, so a kind needs its row in kKindNames before it is
// passed here.
std::string_view kind_name(ItemKind kind) {
    return std::find_if(kKindNames.begin(), kKindNames.end(),
                        [kind](const KindName& k) { return k.kind == kind; })
        ->name;
}

Result<std::optional<Accelerator>> accelerator_argument(const Arguments& args,
                                                        std::string_view product) {
    KELUNA_TRY(const std::optional<std::string> text, args.optional_string("accelerator"));
    if (!text) {
        return std::optional<Accelerator>{};
    }
    // Parsed first, because the owner is looked up from the parsed shortcut. Spelling then makes
    // no difference: "ctrl+shift+b" and "Control+Shift+B" are the same one.
    KELUNA_TRY(Accelerator accelerator, parse_accelerator(*text));
    // The shell's own keys stay the shell's: a page's item cannot take Reload or Quit away.
    if (const std::string owner = shell_key_owner(accelerator, product); !owner.empty()) {
        return Error{"shortcut \"" + *text + "\" is the shell's own (" + owner + ")"};
    }
    return std::optional<Accelerator>{std::move(accelerator)};
}

// ---- Reading descriptions ----

Result<MenuDescription> DescriptionReader::menu(const Json& object, const std::string& where) {
    const Arguments args(object);
    if (Status keys = only_keys_of(object, "menu"); !keys) {
        return within(where, keys.error());
    }
    return items_of(args, where);
}

Result<ItemDescription> DescriptionReader::item(const Json& object, const std::string& where) {
    const Arguments args(object);
    auto kind_text = args.optional_string("kind");
    if (!kind_text) {
        return within(where, kind_text.error());
    }
    // An item that names no kind is a normal one.
    const std::string kind = kind_text.value().value_or("normal");
    const auto* known = std::find_if(kKindNames.begin(), kKindNames.end(),
                                     [&kind](const KindName& k) { return k.name == kind; });
    if (known == kKindNames.end()) {
        return within(where, Error{"argument \"kind\" must be \"normal\", \"check\", "
                                   "\"separator\", \"submenu\" or \"standard\""});
    }
    // Checked before the fields are read, so "checked" on a normal item is an error rather than
    // silently dropped.
    if (Status keys = only_keys_of(object, kind); !keys) {
        return within(where, keys.error());
    }
    auto description = fields(args, known->kind);
    if (!description) {
        return within(where, description.error());
    }
    if (known->kind == ItemKind::submenu) {
        // Not wrapped in within(): submenu_of puts the path on its errors itself.
        KELUNA_RETURN_IF_ERROR(submenu_of(args, description.value(), where));
    }
    return description;
}

Result<MenuDescription> DescriptionReader::items_of(const Arguments& args,
                                                    const std::string& where) {
    MenuDescription description;
    const Json* items = args.find("items");
    // Absent and null both describe an empty menu, which is no error.
    if (items == nullptr || items->is_null()) {
        return description;
    }
    if (!items->is_array()) {
        return within(where, Error{"argument \"items\" must be an array of item descriptions"});
    }
    // The limit holds for one menu at a time; the items of a submenu are counted on their own.
    if (items->size() > kMaxItemsPerMenu) {
        return within(where,
                      Error{"a menu has at most " + std::to_string(kMaxItemsPerMenu) + " items"});
    }
    for (std::size_t i = 0; i < items->size(); ++i) {
        // The first item in the submenu of the third is named "items[2].items[0]"; at the top no
        // dot leads.
        const std::string at =
            (where.empty() ? "" : where + ".") + "items[" + std::to_string(i) + "]";
        if (!(*items)[i].is_object()) {
            return Error{at + ": an item description must be an object"};
        }
        KELUNA_TRY(ItemDescription item_description, item((*items)[i], at));
        description.items.push_back(std::move(item_description));
    }
    return description;
}

// What an item of that kind says of itself; a submenu's menu aside.
Result<ItemDescription> DescriptionReader::fields(const Arguments& args, ItemKind kind) {
    ItemDescription description;
    Item& item = description.item;
    item.kind = kind;
    if (kind == ItemKind::separator) {
        return description;
    }
    if (kind == ItemKind::standard) {
        KELUNA_RETURN_IF_ERROR(standard(args, item));
        return description;
    }
    KELUNA_TRY(item.text, args.shown_text("text", kMaxTextCharacters));
    KELUNA_TRY(item.enabled, args.optional_boolean("enabled", true));
    KELUNA_TRY(item.icon, images::held_image(resources_, args, "icon"));
    // A submenu has no action, shortcut or check mark; item() has its menu read afterwards by
    // submenu_of.
    if (kind == ItemKind::submenu) {
        return description;
    }
    KELUNA_TRY(item.action, action_argument(args));
    KELUNA_TRY(item.accelerator, accelerator_argument(args, product_));
    // Normal items pass here too, but item() has already refused the key for them, so they get the
    // default, false.
    KELUNA_TRY(item.checked, args.optional_boolean("checked", false));
    return description;
}

Status DescriptionReader::standard(const Arguments& args, Item& item) {
    KELUNA_TRY(const std::string name, args.string("role"));
    const StandardItem* role = find_standard_role(name);
    if (role == nullptr) {
        return Error{"\"" + name + "\" is no role of the shell's (roles: " + standard_role_names() +
                     ")"};
    }
    item = standard_entry(*role, product_);
    return {};
}

// Errors of the items it describes name where they are themselves.
Status DescriptionReader::submenu_of(const Arguments& args, ItemDescription& description,
                                     const std::string& where) {
    if (args.has("items") && args.has("menu")) {
        return within(where, Error{"a submenu item takes \"items\" or \"menu\", not both"});
    }
    if (args.has("menu")) {
        auto menu = args.identifier("menu");
        if (!menu) {
            return within(where, menu.error());
        }
        description.taken_submenu = menu.value();
        return {};
    }
    // With neither key given this yields an empty new submenu, so a submenu item that is read
    // without error has either a taken menu or a new one.
    KELUNA_TRY(description.new_submenu, items_of(args, where));
    return {};
}

// ---- The standard menu bar ----

MenuDescription default_menu(std::string_view product) {
    MenuDescription bar;
    for (const std::string_view title : standard_menu_titles()) {
        ItemDescription menu;
        menu.item.kind = ItemKind::submenu;
        // The menu with no title is the product's own and bears its name, untranslated.
        menu.item.text = title.empty() ? std::string(product) : std::string(_(title));
        menu.new_submenu = MenuDescription{};
        const StandardItem* previous = nullptr;
        for (const StandardItem& standard : standard_items()) {
            if (standard.menu != title) {
                continue;
            }
            auto& items = menu.new_submenu->items;
            // A separator goes in where the section changes: items of sections 1, 1, 2 give item,
            // item, separator, item. `previous` starts anew with each menu, so no separator leads
            // it. The items of one section must be neighbours within their menu, or separators
            // would split them.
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

}  // namespace keluna::shell::bridge::menus
