// Reading what a page describes to menus.create (a menu with its items, or one item) into a
// checked description that the page's tree can make (tree.hpp); and the standard menu bar as
// such a description, for menus.create_default.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "shell/bridge/menus/types.hpp"
#include "shell/result.hpp"

namespace keluna::shell::bridge {

class Arguments;      // arguments.hpp
class PageResources;  // resources.hpp

namespace menus {

// The name of an item's kind as pages write it ("normal", "check", ...).
[[nodiscard]] std::string_view kind_name(ItemKind kind);

// The shortcut in argument "accelerator", if any; a key of the shell's own is refused.
[[nodiscard]] Result<std::optional<Accelerator>> accelerator_argument(const Arguments& args,
                                                                      std::string_view product);

// Reads descriptions as the page's own: icons name the page's images.
class DescriptionReader {
public:
    DescriptionReader(const PageResources& resources, std::string_view product)
        : resources_(resources), product_(product) {}

    // `where` names the description in errors ("items[2]"), empty at the top.
    Result<MenuDescription> menu(const nlohmann::json& object, const std::string& where);
    Result<ItemDescription> item(const nlohmann::json& object, const std::string& where);

private:
    Result<MenuDescription> items_of(const Arguments& args, const std::string& where);
    Result<ItemDescription> fields(const Arguments& args, ItemKind kind);
    Status standard(const Arguments& args, Item& item);
    Status submenu_of(const Arguments& args, ItemDescription& description,
                      const std::string& where);

    const PageResources& resources_;
    std::string_view product_;
};

// The standard menu bar: one submenu item a menu, separators between the sections.
[[nodiscard]] MenuDescription default_menu(std::string_view product);

}  // namespace menus
}  // namespace keluna::shell::bridge
