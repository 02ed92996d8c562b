// The files of a download: a private work folder inside the download folder for the partial
// data, and the move to a free name once the data is complete, never over an existing file.
#pragma once

#include <string>

#include "shell/result.hpp"

namespace keluna::shell::gtk {

// The download folder: the user's configured one, else ~/Downloads.
[[nodiscard]] std::string download_folder();

// A new private folder inside `folder` (made first when missing) for one download's data.
[[nodiscard]] Result<std::string> make_work_folder(const std::string& folder);

// Removes a work folder and what the engine wrote in it.
void remove_work_folder(const std::string& work_folder);

struct SavedFile {
    std::string path;
    std::string name;  // as saved: the safe name, numbered when it was taken
};

// Moves `partial` into `folder` under `name`, or "name (1)" and on when taken; never replaces.
[[nodiscard]] Result<SavedFile> save_under_free_name(const std::string& partial,
                                                     const std::string& folder,
                                                     const std::string& name);

}  // namespace keluna::shell::gtk
