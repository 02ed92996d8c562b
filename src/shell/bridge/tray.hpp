// The tray family: icons (tray_icon.hpp) a page puts in the desktop's panel, each with its
// image, menu, title and tooltip. A tray icon is a resource the page holds.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "shell/bridge/tray_icon.hpp"
#include "shell/result.hpp"

namespace keluna::shell::bridge {

struct Call;  // call.hpp

namespace tray {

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
