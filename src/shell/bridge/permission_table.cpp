/*
 * Turns the request catalogue into the default grants; a request not marked as granted gets no
 * entry at all, neither allowed nor denied.
 */
#include "shell/bridge/permission_table.hpp"

#include "shell/bridge/catalogue.hpp"

namespace keluna::shell::bridge {

PermissionTable default_permission_table() {
    PermissionTable table;
    for (const RequestInfo& request : request_catalogue()) {
        if (!request.granted) {
            continue;
        }
        Grant grant;
        grant.own_origin_only = true;
        grant.window_patterns = {std::string(kGrantedWindowPattern)};
        table.allowed.emplace(std::string(request.name), std::vector<Grant>{std::move(grant)});
    }
    return table;
}

}  // namespace keluna::shell::bridge
