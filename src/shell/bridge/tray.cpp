/*
 * Turns the tray requests of a page into changes of the icons held in its PageResources. Requests
 * on an existing icon first resolve argument "tray" to a resource number, and the setters then go
 * through on_tray(), which hands the held Icon to a small function that reads one argument into
 * one field. The setters do not touch the desktop themselves: they edit the Icon, and the caller's
 * later PageResources::present() brings the change to the screen. Creating is different, since
 * add_tray() publishes the icon at once and therefore needs a presenter.
 */
#include "shell/bridge/tray.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "shell/bridge/call.hpp"
#include "shell/bridge/images.hpp"
#include "shell/bridge/resources.hpp"

namespace keluna::shell::bridge::tray {
namespace {

using Json = nlohmann::json;

// The length is tested first, then each byte against explicit ranges, which unlike isalnum do not
// depend on the locale and leave out the bytes of non-ASCII UTF-8. So "tray_1" passes, while "tray
// 1" fails at the space and 65 letters fail on length.
Status check_identifier(std::string_view identifier) {
    const bool fits = !identifier.empty() && identifier.size() <= kMaxIdentifierBytes &&
                      std::all_of(identifier.begin(), identifier.end(), [](char c) {
                          return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                 (c >= '0' && c <= '9') || c == '-' || c == '_';
                      });
    if (!fits) {
        return Error{"argument \"identifier\" must be 1 to " + std::to_string(kMaxIdentifierBytes) +
                     " ASCII letters, digits, \"-\" and \"_\""};
    }
    return {};
}

// The tray icon that argument "tray" names, by the number tray.create answered or by its
// identifier; nullopt when the page has no such icon.
Result<std::optional<ResourceId>> find_tray_argument(const Call& call) {
    const Json* value = call.args.find("tray");
    const PageResources& resources = call.services.resources;
    // The JSON type decides the meaning: the string "7" is looked up as an identifier, the number
    // 7 as a resource number.
    if (value != nullptr && value->is_string()) {
        return resources.find_tray(*value->get_ptr<const std::string*>());
    }
    auto id = call.args.identifier("tray");
    if (!id) {
        return Error{"argument \"tray\" must be a tray icon's number or its identifier"};
    }
    // The number may belong to another kind of resource, such as a menu, as all share one
    // numbering; tray() is null for those, and the answer is then nullopt.
    return resources.tray(id.value()) != nullptr ? std::optional<ResourceId>(id.value())
                                                 : std::nullopt;
}

// As find_tray_argument(), but for requests that need the icon to exist: not finding it becomes an
// error.
Result<ResourceId> tray_argument(const Call& call) {
    KELUNA_TRY(const std::optional<ResourceId> found, find_tray_argument(call));
    if (!found) {
        // The dereference relies on find_tray_argument() having failed already for a missing
        // argument, for which find() gives null.
        return Error{"this page has no tray icon " + to_json_text(*call.args.find("tray"))};
    }
    return *found;
}

// Checks that the page holds the menu before its number is stored in an icon; nullopt stands for
// no menu and passes unchecked.
Result<std::optional<ResourceId>> menu_argument(const Call& call) {
    KELUNA_TRY(const std::optional<ResourceId> menu, call.args.optional_identifier("menu"));
    if (menu && call.services.resources.menus().menu(*menu) == nullptr) {
        return Error{"this page holds no menu " + std::to_string(*menu)};
    }
    return menu;
}

// A wrong type passes through as the error of optional_string(), and nullopt as no path. A path of
// 4096 bytes is accepted and one of 4097 refused; a NUL is refused because it would end the path
// early wherever it is read as a C string.
Result<std::optional<std::string>> path_argument(const Arguments& args, std::string_view key) {
    auto path = args.optional_string(key);
    if (path && path.value() &&
        (path.value()->size() > kMaxPathBytes || path.value()->find('\0') != std::string::npos)) {
        return Error{"argument \"" + std::string(key) + "\" must be a path of at most " +
                     std::to_string(kMaxPathBytes) + " bytes, without NUL"};
    }
    return path;
}

// `id` must be a tray icon the page holds, as the pointer is not tested. The image is told by its
// size only. "visible" is what the page asked for, whereas "shown" is true only when a publication
// exists and reports itself shown, so the two can differ.
Json describe(const PageResources& resources, ResourceId id) {
    const Icon& icon = *resources.tray(id);
    return Json{
        {"id", id},
        {"identifier", icon.identifier},
        {"title", icon.title},
        {"tooltip", icon.tooltip},
        {"icon", icon.icon ? Json{{"width", icon.icon->width}, {"height", icon.icon->height}}
                           : Json(nullptr)},
        {"template", icon.template_icon},
        {"menu", icon.menu ? Json(*icon.menu) : Json(nullptr)},
        {"visible", icon.visible},
        {"menu_on_left_click", icon.menu_on_left_click},
        {"temp_dir_path", icon.temp_dir_path ? Json(*icon.temp_dir_path) : Json(nullptr)},
        {"shown", icon.publication && icon.publication->shown()},
    };
}

// `change(icon)` on the tray icon the request names; its argument `key` must be given.
template <class Change>
Result<Json> on_tray(Call& call, std::string_view key, Change&& change) {
    KELUNA_TRY(const ResourceId id, tray_argument(call));
    // Keeps a missing argument apart from an explicit null: null empties a text, so without this
    // test a forgotten argument could do so unnoticed.
    if (call.args.find(key) == nullptr) {
        return Error{"argument \"" + std::string(key) + "\" is missing"};
    }
    KELUNA_RETURN_IF_ERROR(std::forward<Change>(change)(*call.services.resources.tray(id)));
    return Json(nullptr);
}

Result<Json> set_image(Call& call, bool template_icon) {
    return on_tray(call, "image", [&](Icon& icon) -> Status {
        KELUNA_TRY(icon.icon, images::held_image(call.services.resources, call.args, "image"));
        // Set after the image has been accepted, so an error in the argument leaves the flag as it
        // was.
        icon.template_icon = template_icon;
        return {};
    });
}

// A boolean setting of the icon, from argument `key`.
Result<Json> set_flag(Call& call, std::string_view key, bool Icon::*flag) {
    return on_tray(call, key, [&](Icon& icon) -> Status {
        KELUNA_TRY(icon.*flag, call.args.boolean(key));
        return {};
    });
}

// A text of the icon, from argument `key`; null empties it.
Result<Json> set_text(Call& call, std::string_view key, std::size_t max_characters, bool line_feeds,
                      std::string Icon::*text) {
    return on_tray(call, key, [&](Icon& icon) -> Status {
        KELUNA_TRY(const std::optional<std::string> value,
                   call.args.optional_shown_text(key, max_characters, line_feeds));
        icon.*text = value.value_or("");
        return {};
    });
}

}  // namespace

// Reads and checks the arguments into a local Icon, and adds it to the page only at the end, so a
// bad argument leaves no half-made icon behind.
Result<Json> create(Call& call) {
    KELUNA_TRY(Presenter* const presenter, call.presenter());
    const Arguments& args = call.args;
    Icon icon;
    KELUNA_TRY(const std::optional<std::string> identifier, args.optional_string("identifier"));
    // An identifier left out keeps the field empty, but one given as "" is refused.
    if (identifier) {
        KELUNA_RETURN_IF_ERROR(check_identifier(*identifier));
        icon.identifier = *identifier;
    }
    auto image = images::held_image(call.services.resources, args, "icon");
    auto template_icon = args.optional_boolean("template", false);
    auto menu = menu_argument(call);
    auto title = args.optional_shown_text("title", kMaxTitleCharacters);
    auto tooltip = args.optional_shown_text("tooltip", kMaxTooltipCharacters, true);
    auto visible = args.optional_boolean("visible", true);
    auto menu_on_left_click = args.optional_boolean("menu_on_left_click", true);
    auto temp_dir_path = path_argument(args, "temp_dir_path");
    // The first error in this order is the one answered: with both "menu" and "title" wrong, the
    // page hears about "menu". The values below may be taken only after this loop, when every
    // result is known to hold one.
    for (const Error* error :
         {image ? nullptr : &image.error(), template_icon ? nullptr : &template_icon.error(),
          menu ? nullptr : &menu.error(), title ? nullptr : &title.error(),
          tooltip ? nullptr : &tooltip.error(), visible ? nullptr : &visible.error(),
          menu_on_left_click ? nullptr : &menu_on_left_click.error(),
          temp_dir_path ? nullptr : &temp_dir_path.error()}) {
        if (error != nullptr) {
            return *error;
        }
    }
    icon.icon = std::move(image.value());
    icon.template_icon = template_icon.value();
    icon.menu = menu.value();
    icon.title = title.value().value_or("");
    icon.tooltip = tooltip.value().value_or("");
    icon.visible = visible.value();
    icon.menu_on_left_click = menu_on_left_click.value();
    icon.temp_dir_path = std::move(temp_dir_path.value());
    PageResources& resources = call.services.resources;
    KELUNA_TRY(const ResourceId id,
               resources.add_tray(std::move(icon), *presenter, call.audience()));
    // `icon` has been moved from, so the answer is read back from what the page now holds.
    return describe(resources, id);
}

// An unknown icon gives null here, not an error, so a page can ask whether an icon exists.
Result<Json> get(Call& call) {
    KELUNA_TRY(const std::optional<ResourceId> id, find_tray_argument(call));
    return id ? describe(call.services.resources, *id) : Json(nullptr);
}

Result<Json> remove(Call& call) {
    // release() takes the number of any resource, so this lookup is what keeps a menu's number
    // from releasing the menu here.
    KELUNA_TRY(const ResourceId id, tray_argument(call));
    KELUNA_RETURN_IF_ERROR(call.services.resources.release(call.services.bus, id));
    return Json(nullptr);
}

Result<Json> set_icon(Call& call) {
    return set_image(call, false);
}

Result<Json> set_template_icon(Call& call) {
    return set_image(call, true);
}

// Changes the flag alone and keeps the image, unlike set_icon() and set_template_icon(), which
// replace both.
Result<Json> set_icon_as_template(Call& call) {
    return set_flag(call, "template", &Icon::template_icon);
}

// The icon stores the menu's number, not the menu itself.
Result<Json> set_menu(Call& call) {
    return on_tray(call, "menu", [&](Icon& icon) -> Status {
        KELUNA_TRY(icon.menu, menu_argument(call));
        return {};
    });
}

// Line feeds are not allowed in a title, though they are in a tooltip.
Result<Json> set_title(Call& call) {
    return set_text(call, "title", kMaxTitleCharacters, false, &Icon::title);
}

Result<Json> set_tooltip(Call& call) {
    return set_text(call, "tooltip", kMaxTooltipCharacters, true, &Icon::tooltip);
}

Result<Json> set_visible(Call& call) {
    return set_flag(call, "visible", &Icon::visible);
}

// The argument is "path" here but "temp_dir_path" in create().
Result<Json> set_temp_dir_path(Call& call) {
    return on_tray(call, "path", [&](Icon& icon) -> Status {
        KELUNA_TRY(icon.temp_dir_path, path_argument(call.args, "path"));
        return {};
    });
}

Result<Json> set_menu_on_left_click(Call& call) {
    return set_flag(call, "enabled", &Icon::menu_on_left_click);
}

}  // namespace keluna::shell::bridge::tray
