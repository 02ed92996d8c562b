/*
 * Makes uniquely named work folders and marks each as in use with an flock on a descriptor open on
 * the folder itself. DownloadWorkFolder::make creates a folder and then locks it;
 * remove_leftover_work_folders picks entries by name, tries the same lock, and deletes only where
 * it gets it. The kernel drops the lock when the descriptor closes, even through a crash, so no
 * stale marker remains. Destruction closes the descriptor but leaves the folder on disk unless
 * remove() ran first.
 */
#include "shell/system/download_work.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "shell/system/private_files.hpp"

namespace keluna::shell::system {
namespace {

constexpr std::string_view kPrefix = ".keluna-download-";
constexpr std::size_t kSuffixLength = 6;  // mkdtemp's XXXXXX

// Removes `folder` and the plain files in it; a folder holding anything else is not one of ours
// and stays. True when it is gone.
bool remove_work_folder(const std::string& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // is_regular_file follows links, so a link to a file needs the second test to be left in
        // place.
        if (entry.is_regular_file(error) && !entry.is_symlink(error)) {
            std::filesystem::remove(entry.path(), error);
        }
    }
    // rmdir refuses a folder that still has entries, so whatever was skipped or could not be
    // deleted gives false.
    return ::rmdir(folder.c_str()) == 0;
}

}  // namespace

DownloadWorkFolder::DownloadWorkFolder(DownloadWorkFolder&& other) noexcept
    : path_(std::move(other.path_)), lock_(std::exchange(other.lock_, -1)) {
    // A moved-from string has no promised value, and remove() takes an empty path to mean there is
    // nothing to do.
    other.path_.clear();
}

DownloadWorkFolder& DownloadWorkFolder::operator=(DownloadWorkFolder&& other) noexcept {
    if (this != &other) {
        if (lock_ >= 0) {
            ::close(lock_);
        }
        path_ = std::exchange(other.path_, {});
        lock_ = std::exchange(other.lock_, -1);
    }
    return *this;
}

DownloadWorkFolder::~DownloadWorkFolder() {
    if (lock_ >= 0) {
        ::close(lock_);
    }
}

Result<DownloadWorkFolder> DownloadWorkFolder::make(const std::string& download_folder) {
    std::string path = download_folder + "/" + std::string(kPrefix) + "XXXXXX";
    // mkdtemp makes the folder 0700 whatever the umask.
    if (::mkdtemp(path.data()) == nullptr) {
        return Error{file_error_text(download_folder, errno)};
    }
    DownloadWorkFolder folder;
    folder.path_ = std::move(path);
    folder.lock_ = ::open(folder.path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder.lock_ < 0 || ::flock(folder.lock_, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since the calls inside remove() can overwrite errno.
        const int error = errno;
        folder.remove();
        return Error{file_error_text(download_folder, error)};
    }
    return folder;
}

// Deletes while the lock is still held, so another shell's sweep cannot take the folder halfway
// through. A second call finds the path empty and does nothing.
void DownloadWorkFolder::remove() {
    if (path_.empty()) {
        return;
    }
    (void)remove_work_folder(path_);
    path_.clear();
    if (lock_ >= 0) {
        ::close(lock_);
        lock_ = -1;
    }
}

bool is_download_work_folder_name(const std::string& name) {
    if (name.size() != kPrefix.size() + kSuffixLength || !name.starts_with(kPrefix)) {
        return false;
    }
    for (std::size_t i = kPrefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

std::size_t remove_leftover_work_folders(const std::string& download_folder) {
    std::size_t removed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(download_folder, error)) {
        const std::string name = entry.path().filename().string();
        // is_directory follows links, so links are ruled out first; O_NOFOLLOW below refuses one
        // that replaces the entry after this test.
        if (!is_download_work_folder_name(name) || entry.is_symlink(error) ||
            !entry.is_directory(error)) {
            continue;
        }
        const std::string path = entry.path().string();
        const int lock = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (lock < 0) {
            continue;
        }
        // A download of a running shell holds its folder.
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0 && remove_work_folder(path)) {
            ++removed;
        }
        ::close(lock);
    }
    return removed;
}

}  // namespace keluna::shell::system
