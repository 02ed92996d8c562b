#include "shell/gtk/features/download_files.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "shell/features/download_name.hpp"
#include "shell/text/message_text.hpp"

namespace keluna::shell::gtk {
namespace {

// Numbered names tried after the suggested one before the download gives up.
constexpr unsigned kMostNumberedNames = 999;

// Moves `from` to `to` unless `to` exists; never replaces.
bool move_without_replacing(const std::string& from, const std::string& to, int& error) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    error = errno;
    if (error != EINVAL && error != ENOSYS) {
        return false;
    }
    // File systems without the flag: a hard link fails on an existing name just the same.
    if (link(from.c_str(), to.c_str()) != 0) {
        error = errno;
        return false;
    }
    g_unlink(from.c_str());
    return true;
}

}  // namespace

std::string download_folder() {
    const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (configured != nullptr && *configured != '\0') {
        return configured;
    }
    g_autofree char* fallback = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
    return fallback;
}

Result<system::DownloadWorkFolder> make_work_folder(const std::string& folder) {
    // Made when missing; like everything the shell makes, the user's alone (the shell's umask).
    if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) {
        return Error{"the folder " + text::text_for_message(folder) + " cannot be made"};
    }
    return system::DownloadWorkFolder::make(folder);
}

void remove_leftover_work_folders() {
    // The folder is looked up here, on the event loop's thread: GLib's user folders are not
    // for other threads. A download folder of many files is read off that thread.
    g_autoptr(GTask) task = g_task_new(nullptr, nullptr, nullptr, nullptr);
    g_task_set_task_data(task, new std::string(download_folder()),
                         [](gpointer folder) { delete static_cast<std::string*>(folder); });
    g_task_run_in_thread(task, [](GTask* running, gpointer, gpointer folder, GCancellable*) {
        (void)system::remove_leftover_work_folders(*static_cast<std::string*>(folder));
        g_task_return_boolean(running, TRUE);
    });
}

Result<SavedFile> save_under_free_name(const std::string& partial, const std::string& folder,
                                       const std::string& name) {
    int error = 0;
    for (unsigned number = 0; number <= kMostNumberedNames; ++number) {
        std::string candidate = number == 0 ? name : features::numbered_download_name(name, number);
        g_autofree char* target = g_build_filename(folder.c_str(), candidate.c_str(), nullptr);
        if (move_without_replacing(partial, target, error)) {
            return SavedFile{target, std::move(candidate)};
        }
        if (error != EEXIST) {
            break;
        }
    }
    return Error{g_strerror(error)};
}

}  // namespace keluna::shell::gtk
