#include "shell/gtk/features/download_files.hpp"

#include <fcntl.h>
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

Result<std::string> make_work_folder(const std::string& folder) {
    if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) {
        return Error{"the folder " + text::text_for_message(folder) + " cannot be made"};
    }
    std::string work = folder + "/.keluna-download-XXXXXX";
    if (g_mkdtemp(work.data()) == nullptr) {
        return Error{g_strerror(errno)};
    }
    return work;
}

void remove_work_folder(const std::string& work_folder) {
    // Only what the engine wrote for this download is in it.
    if (GDir* dir = g_dir_open(work_folder.c_str(), 0, nullptr)) {
        while (const char* entry = g_dir_read_name(dir)) {
            g_autofree char* path = g_build_filename(work_folder.c_str(), entry, nullptr);
            g_unlink(path);
        }
        g_dir_close(dir);
    }
    g_rmdir(work_folder.c_str());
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
