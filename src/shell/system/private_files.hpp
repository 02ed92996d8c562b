// Files and folders that the shell makes for the user alone (website data, cookies, the zoom
// level): folders 0700 and files 0600 whatever the umask, files replaced whole or not at all,
// and failures said in words a person can act on.
#pragma once

#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace keluna::shell::system {

// Makes `folder` and any missing folder above it with mode 0700, and gives `folder` itself
// that mode if it already exists. Folders above it that exist keep theirs. Fails, saying which,
// when a part of the path is a file, cannot be written, or the disk is full.
Status make_private_folder(const std::string& folder);

// Replaces `path` with `contents`, mode 0600: the data goes to a new file beside it that is
// renamed over it once complete, so a reader sees the old file or the new one, never a part.
// The folder must exist.
Status write_private_file(const std::string& path, std::string_view contents);

// Whether files can be made and written in `folder` (made first, as make_private_folder does):
// a small file is written, flushed to the disk and removed, so that a full disk shows here.
Status check_private_folder(const std::string& folder);

// Why an operation on `path` failed, from the operating system's error number: "<path> is a
// file, not a folder", "<path> cannot be written", "the disk is full", or the system's words.
std::string file_error_text(const std::string& path, int error);

}  // namespace keluna::shell::system
