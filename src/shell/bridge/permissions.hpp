// What pages may ask of the shell through the script bridge.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace keluna::shell::bridge {

struct Grant {
    bool own_origin_only = true;
    std::vector<std::string> window_patterns;  // globs over window labels
    std::vector<std::string> webview_patterns;
    std::vector<std::string> scope;
};

struct PermissionTable {
    std::map<std::string, std::vector<Grant>, std::less<>> allowed;
    std::map<std::string, std::vector<Grant>, std::less<>> denied;
};

}  // namespace keluna::shell::bridge
