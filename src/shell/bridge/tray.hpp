// The tray family: icons a page puts in the desktop's panel, each with its image, menu, title
// and tooltip. A tray icon is a resource the page holds.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "shell/bridge/presenter.hpp"
#include "shell/bridge/resource_id.hpp"
#include "shell/result.hpp"

namespace keluna::shell::bridge {

struct Call;  // server.hpp

namespace tray {

inline constexpr std::size_t kMaxTrayIconsPerPage = 4;
inline constexpr std::size_t kMaxIdentifierBytes = 64;  // ASCII letters, digits, "-" and "_"
inline constexpr std::size_t kMaxTitleCharacters = 256;
inline constexpr std::size_t kMaxTooltipCharacters = 1024;
inline constexpr std::size_t kMaxPathBytes = 4096;

struct Icon {
    std::string identifier;
    std::string title;
    std::string tooltip;
    std::shared_ptr<const Image> icon;
    bool template_icon = false;
    bool visible = true;
    bool menu_on_left_click = true;
    std::optional<ResourceId> menu;
    // Kept and answered: this system reads the icon from memory and needs no folder.
    std::optional<std::string> temp_dir_path;

    std::unique_ptr<TrayPublication> publication;
    std::optional<TrayView> shown;  // what publication was last told
};

// The requests.
Result<nlohmann::json> create(Call& call);
Result<nlohmann::json> get(Call& call);
Result<nlohmann::json> remove(Call& call);
Result<nlohmann::json> set_icon(Call& call);
Result<nlohmann::json> set_template_icon(Call& call);
Result<nlohmann::json> set_icon_as_template(Call& call);
Result<nlohmann::json> set_menu(Call& call);
Result<nlohmann::json> set_title(Call& call);
Result<nlohmann::json> set_tooltip(Call& call);
Result<nlohmann::json> set_visible(Call& call);
Result<nlohmann::json> set_temp_dir_path(Call& call);
Result<nlohmann::json> set_menu_on_left_click(Call& call);

}  // namespace tray
}  // namespace keluna::shell::bridge
