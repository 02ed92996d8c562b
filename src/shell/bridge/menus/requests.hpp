// The menus family's requests: menus and their items that a page makes (types.hpp,
// description.hpp), changes, pops up and shows in the window's menu bar.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "shell/result.hpp"

namespace keluna::shell::bridge {

struct Call;  // call.hpp

namespace menus {

Result<nlohmann::json> create(Call& call);
Result<nlohmann::json> create_default(Call& call);
Result<nlohmann::json> append(Call& call);
Result<nlohmann::json> prepend(Call& call);
Result<nlohmann::json> insert(Call& call);
Result<nlohmann::json> remove(Call& call);
Result<nlohmann::json> remove_at(Call& call);
Result<nlohmann::json> items(Call& call);
Result<nlohmann::json> get(Call& call);
Result<nlohmann::json> popup(Call& call);
Result<nlohmann::json> set_as_application_menu(Call& call);
Result<nlohmann::json> set_as_window_menu(Call& call);
Result<nlohmann::json> set_window_submenu(Call& call);
Result<nlohmann::json> set_help_submenu(Call& call);
Result<nlohmann::json> text(Call& call);
Result<nlohmann::json> set_text(Call& call);
Result<nlohmann::json> is_enabled(Call& call);
Result<nlohmann::json> set_enabled(Call& call);
Result<nlohmann::json> is_checked(Call& call);
Result<nlohmann::json> set_checked(Call& call);
Result<nlohmann::json> set_icon(Call& call);
Result<nlohmann::json> set_accelerator(Call& call);

}  // namespace menus
}  // namespace keluna::shell::bridge
