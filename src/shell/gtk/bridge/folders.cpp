// The system's folders for the bridge's paths.* requests, as GLib names them for this user.
#include "shell/gtk/bridge/engine.hpp"

namespace keluna::shell::gtk {
namespace {

using bridge::paths::BaseDirectory;

// Gives g_get_user_special_dir, which takes an argument, the argument-free shape that Folder::path
// needs: one function for each directory constant.
template <GUserDirectory Directory>
const char* user_directory() {
    return g_get_user_special_dir(Directory);
}

// The table holds functions, not paths, so a folder is looked up when a request asks for it.
struct Folder {
    BaseDirectory base;
    const char* name;       // as a refusal names it
    const char* (*path)();  // the folder, or nullptr when this system names none
};

// A directory without a row here is refused by base_directory.
constexpr Folder kFolders[] = {
    {BaseDirectory::home, "home", g_get_home_dir},
    {BaseDirectory::config, "config", g_get_user_config_dir},
    {BaseDirectory::data, "data", g_get_user_data_dir},
    {BaseDirectory::cache, "cache", g_get_user_cache_dir},
    {BaseDirectory::state, "state", g_get_user_state_dir},
    {BaseDirectory::runtime, "runtime", g_get_user_runtime_dir},
    {BaseDirectory::temp, "temp", g_get_tmp_dir},
    {BaseDirectory::desktop, "desktop", user_directory<G_USER_DIRECTORY_DESKTOP>},
    {BaseDirectory::documents, "documents", user_directory<G_USER_DIRECTORY_DOCUMENTS>},
    {BaseDirectory::downloads, "downloads", user_directory<G_USER_DIRECTORY_DOWNLOAD>},
    {BaseDirectory::music, "music", user_directory<G_USER_DIRECTORY_MUSIC>},
    {BaseDirectory::pictures, "pictures", user_directory<G_USER_DIRECTORY_PICTURES>},
    {BaseDirectory::public_share, "public", user_directory<G_USER_DIRECTORY_PUBLIC_SHARE>},
    {BaseDirectory::templates, "templates", user_directory<G_USER_DIRECTORY_TEMPLATES>},
    {BaseDirectory::videos, "videos", user_directory<G_USER_DIRECTORY_VIDEOS>},
};

}  // namespace

// Takes the first row whose base matches and returns from it, with a path or an error.
Result<std::string> GtkEngine::base_directory(BaseDirectory directory) {
    for (const Folder& folder : kFolders) {
        if (folder.base != directory) {
            continue;
        }
        // GLib returns null for a special folder that is not set. With no templates folder, the
        // answer is "this system names no templates directory". The string remains GLib's, so it
        // is copied and not freed.
        if (const char* path = folder.path()) {
            return std::string(path);
        }
        return Error{"this system names no " + std::string(folder.name) + " directory"};
    }
    return Error{"this system names no such directory"};
}

// GLib allocates this string for the caller, unlike the folders above: g_autofree releases it
// after the copy is made.
Result<std::string> GtkEngine::current_directory() {
    g_autofree char* current = g_get_current_dir();
    return std::string(current);
}

}  // namespace keluna::shell::gtk
