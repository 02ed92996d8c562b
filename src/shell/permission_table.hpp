// The shell's default permission table and the decision it makes for one bridge request.
#pragma once

#include "shell/permissions.hpp"

namespace keluna::shell {

[[nodiscard]] PermissionTable default_permission_table();

}  // namespace keluna::shell
