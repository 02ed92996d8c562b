// The files of a download: a private work folder inside the download folder for the partial
// data, the move to a free name once the data is complete, never over an existing file, and
// the removal of work folders that earlier runs left behind.
#pragma once

#include <string>

#include "shell/result.hpp"
#include "shell/system/download_work.hpp"

namespace keluna::shell::gtk {

// The download folder: the user's configured one, else ~/Downloads.
[[nodiscard]] std::string download_folder();

// A new private folder inside `folder` (made first when missing) for one download's data,
// held while the returned object lives.
[[nodiscard]] Result<system::DownloadWorkFolder> make_work_folder(const std::string& folder);

// Removes, on a worker thread, the work folders in the download folder that no running
// download holds: what a run that was quit, killed or crashed during a download left.
void remove_leftover_work_folders();

struct SavedFile {
    std::string path;
    std::string name;  // as saved: the safe name, numbered when it was taken
};

// Moves `partial` into `folder` under `name`, or "name (1)" and on when taken; never replaces.
[[nodiscard]] Result<SavedFile> save_under_free_name(const std::string& partial,
                                                     const std::string& folder,
                                                     const std::string& name);

}  // namespace keluna::shell::gtk
