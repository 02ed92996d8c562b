// Website data that lasts: the application's network session keeps cookies, local storage,
// IndexedDB and the like in the user's data folder for the application, and the HTTP cache in
// the user's cache folder, so that a sign-in survives a restart as it does in a browser.
#include <glib/gstdio.h>

#include <string>

#include "shell/gtk/guard.hpp"
#include "shell/gtk/website_data.hpp"

namespace keluna::shell::gtk {
namespace {

struct Folders {
    std::string data;
    std::string cache;
};

// Website data holds sign-in cookies: the folders are the user's alone. A folder that the
// engine created first (with the usual permissions) is tightened.
void make_private(const std::string& folder) {
    if (g_mkdir_with_parents(folder.c_str(), 0700) == 0) {
        g_chmod(folder.c_str(), 0700);
    }
}

void make_folders(GTask* task, gpointer, gpointer data, GCancellable*) {
    guarded("creating the website data folders", [&] {
        const auto* folders = static_cast<const Folders*>(data);
        make_private(folders->data);
        make_private(folders->cache);
        g_task_return_boolean(task, TRUE);
    });
}

}  // namespace

GObjectPtr<WebKitNetworkSession> create_network_session(const Settings& settings) {
    g_autofree char* data =
        g_build_filename(g_get_user_data_dir(), settings.identifier.c_str(), nullptr);
    g_autofree char* cache =
        g_build_filename(g_get_user_cache_dir(), settings.identifier.c_str(), nullptr);
    GObjectPtr<WebKitNetworkSession> session =
        adopt_object(webkit_network_session_new(data, cache));
    // The engine's network process opens the cookie database and writes the data; the window
    // never waits on the disk for it.
    g_autofree char* cookies = g_build_filename(data, "cookies.sqlite", nullptr);
    webkit_cookie_manager_set_persistent_storage(
        webkit_network_session_get_cookie_manager(session.get()), cookies,
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    // Start-up does not wait for the folders either: they are made on a worker thread.
    GObjectPtr<GTask> task = adopt_object(g_task_new(nullptr, nullptr, nullptr, nullptr));
    g_task_set_task_data(task.get(), new Folders{data, cache},
                         [](gpointer folders) { delete static_cast<Folders*>(folders); });
    g_task_run_in_thread(task.get(), make_folders);
    return session;
}

}  // namespace keluna::shell::gtk
