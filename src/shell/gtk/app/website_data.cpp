// Website data that lasts: the application's network session keeps cookies, local storage,
// IndexedDB and the like in the user's data folder for the application, and the HTTP cache in
// the user's cache folder, so that a sign-in survives a restart as it does in a browser.
//
// Whatever state those folders are in, the window opens on the portal: a folder that is a file,
// cannot be written or sits on a full disk leaves the website data in memory for this run, and
// a cookie store the engine could not read is moved aside for a new one. Each says so in one
// line.
#include <sys/stat.h>

#include <string>

#include "shell/gtk/app/website_data.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/system/cookie_store.hpp"
#include "shell/system/private_files.hpp"
#include "shell/text/message_text.hpp"
#include "shell/text/output.hpp"

namespace keluna::shell::gtk {
namespace {

void tell(const std::string& text) {
    text::write_shell_line(text);
}

// Files that the engine makes (cookies, local storage, the cache) and the shell's own are the
// user's alone: the engine makes them with the usual modes, so the process's umask, which its
// web and network processes inherit, takes the group's and others' bits away.
void keep_new_files_private() {
    const mode_t current = ::umask(0077);
    ::umask(current | 0077);
}

GObjectPtr<WebKitNetworkSession> ephemeral_session(const std::string& why) {
    tell("website data is kept in memory for this run only: " + why);
    return adopt_object(webkit_network_session_new_ephemeral());
}

}  // namespace

GObjectPtr<WebKitNetworkSession> create_network_session(const Settings& settings) {
    keep_new_files_private();
    g_autofree char* data_folder =
        g_build_filename(g_get_user_data_dir(), settings.identifier.c_str(), nullptr);
    g_autofree char* cache_folder =
        g_build_filename(g_get_user_cache_dir(), settings.identifier.c_str(), nullptr);
    const std::string data = data_folder;
    const std::string cache = cache_folder;
    // Checked before the engine gets them: its network process aborts the application on a
    // data folder it cannot make, and only warns, for good, about one it cannot write.
    for (const std::string& folder : {data, cache}) {
        if (Status usable = system::check_private_folder(folder); !usable) {
            return ephemeral_session(usable.error().message);
        }
    }

    const std::string cookies = data + "/cookies.sqlite";
    if (system::check_cookie_store(cookies) == system::CookieStoreState::damaged) {
        auto aside = system::move_cookie_store_aside(cookies);
        if (!aside) {
            return ephemeral_session("the cookie store cannot be read or moved aside: " +
                                     aside.error().message);
        }
        tell("the cookie store could not be read; it was kept as " +
             text::text_for_message(aside.value()) + " and a new one started");
    }

    GObjectPtr<WebKitNetworkSession> session =
        adopt_object(webkit_network_session_new(data.c_str(), cache.c_str()));
    // The engine's network process opens the cookie database and writes the data; the window
    // never waits on the disk for it.
    webkit_cookie_manager_set_persistent_storage(
        webkit_network_session_get_cookie_manager(session.get()), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return session;
}

}  // namespace keluna::shell::gtk
