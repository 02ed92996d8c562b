// A tray icon as a page holds it: what it shows, its menu, its bounds, and its publication on
// the desktop. The tray family's requests (tray.hpp) make and change it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "shell/bridge/image.hpp"
#include "shell/bridge/presenter.hpp"
#include "shell/bridge/resource_id.hpp"

namespace keluna::shell::bridge::tray {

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

}  // namespace keluna::shell::bridge::tray
