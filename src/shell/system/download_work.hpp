// The private work folders in which downloads take shape (".keluna-download-XXXXXX" in the
// download folder): made and held by a download while it runs, and removed at the next start
// when a run ended (quit, killed, crashed) before it could remove them itself.
#pragma once

#include <string>

#include "shell/result.hpp"

namespace keluna::shell::system {

// A work folder, held by its download for as long as this object lives: another run of the
// shell (a second session of the same user, say) leaves a held folder alone.
class DownloadWorkFolder {
public:
    DownloadWorkFolder() = default;
    DownloadWorkFolder(DownloadWorkFolder&& other) noexcept;
    DownloadWorkFolder& operator=(DownloadWorkFolder&& other) noexcept;
    ~DownloadWorkFolder();

    // Makes a new work folder, mode 0700, in `download_folder` (which must exist), and holds it.
    static Result<DownloadWorkFolder> make(const std::string& download_folder);

    [[nodiscard]] const std::string& path() const { return path_; }

    // Removes the folder and what the download left in it, and lets it go.
    void remove();

private:
    std::string path_;
    int lock_ = -1;
};

// Whether `name` is a work folder's name as DownloadWorkFolder::make gives it.
[[nodiscard]] bool is_download_work_folder_name(const std::string& name);

// Removes the work folders in `download_folder` that no running download holds, with the
// partial data in them; gives how many. Entries that are not folders, or whose name is not a
// work folder's, are never touched.
std::size_t remove_leftover_work_folders(const std::string& download_folder);

}  // namespace keluna::shell::system
