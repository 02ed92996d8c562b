/*
 * Supplies the default permissions as a value-initialised table, adding no entries here.
 */
#include "shell/permission_table.hpp"

namespace keluna::shell {

PermissionTable default_permission_table() { return {}; }

}  // namespace keluna::shell
