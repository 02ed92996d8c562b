#include "shell/system/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/text/message_text.hpp"

namespace keluna::shell::system {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

Error failure(const std::string& path, int error) {
    return Error{file_error_text(path, error)};
}

// Writes all of `data` to `fd`, through interruptions and short writes.
int write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// The folder part of `path`, "." for a bare name.
std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::string file_error_text(const std::string& path, int error) {
    const std::string shown = text::text_for_message(path);
    switch (error) {
        case ENOTDIR:
        case EEXIST:
            return shown + " is a file, not a folder";
        case EACCES:
        case EPERM:
        case EROFS:
            return shown + " cannot be written";
        case ENOSPC:
        case EDQUOT:
            return "the disk is full";
        default:
            return shown + ": " + std::strerror(error);
    }
}

Status make_private_folder(const std::string& folder) {
    if (folder.empty()) {
        return failure(folder, ENOENT);
    }
    // Each missing part from the top down; mkdir's mode is only an upper bound under the
    // umask, so the mode is set again on what was made.
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        struct stat info {};
        if (::stat(part.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                return failure(part, ENOTDIR);
            }
        } else if (errno != ENOENT) {
            return failure(part, errno);
        } else if (::mkdir(part.c_str(), kFolderMode) != 0 && errno != EEXIST) {
            return failure(part, errno);
        } else if (::chmod(part.c_str(), kFolderMode) != 0) {
            return failure(part, errno);
        }
        if (end == std::string::npos) {
            break;
        }
    }
    if (::chmod(folder.c_str(), kFolderMode) != 0) {
        return failure(folder, errno);
    }
    return {};
}

Status write_private_file(const std::string& path, std::string_view contents) {
    std::string temporary = path + ".XXXXXX";
    // mkstemp makes the file 0600 whatever the umask, and never opens an existing one.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return failure(folder_of(path), errno);
    }
    int error = write_all(fd, contents);
    if (error == 0 && ::fchmod(fd, kFileMode) != 0) {
        error = errno;
    }
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        return failure(error == ENOSPC || error == EDQUOT ? path : folder_of(path), error);
    }
    return {};
}

Status check_private_folder(const std::string& folder) {
    if (Status made = make_private_folder(folder); !made) {
        return made;
    }
    // A few blocks, written and removed: a full disk refuses them at the write. No flush to
    // the disk: start-up does not wait for one.
    const std::string probe = folder + "/.keluna-write-check";
    const int fd =
        ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd < 0) {
        return failure(folder, errno);
    }
    int error = write_all(fd, std::string(16 * 1024, '\0'));
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    ::unlink(probe.c_str());
    if (error != 0) {
        return failure(folder, error);
    }
    return {};
}

}  // namespace keluna::shell::system
