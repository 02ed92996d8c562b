/*
 * Renames a state file out of the way, and serialises writers through an flock on a separate
 * ".lock" file. The SharedFileLock that take() returns owns the descriptor, and closing it is what
 * releases the lock; the lock file itself stays on disk for the next taker.
 */
#include "shell/system/shared_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <thread>

#include "shell/system/private_files.hpp"

namespace keluna::shell::system {

Result<std::string> set_shared_file_aside(const std::string& path) {
    const std::string aside = path + ".set-aside-" + std::to_string(std::time(nullptr));
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        return Error{file_error_text(path, errno)};
    }
    return aside;
}

Result<SharedFileLock> SharedFileLock::take(const std::string& path,
                                            std::chrono::milliseconds patience) {
    const std::string lock_path = path + ".lock";
    const int fd =
        ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return Error{file_error_text(lock_path, errno)};
    }
    // Owns fd from here on, so the error returns below close it too.
    SharedFileLock lock(fd);
    // open's mode is only an upper bound under the umask.
    if (::fchmod(fd, 0600) != 0) {
        return Error{file_error_text(lock_path, errno)};
    }
    constexpr std::chrono::milliseconds kStep{10};
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        // The deadline is checked only after a failed try, so zero patience still gets one
        // attempt. With 25 ms, tries fall near 0, 10, 20 and 30 ms, and the last gives up.
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            return Error{errno == EWOULDBLOCK ? "another program holds " + lock_path
                                              : file_error_text(lock_path, errno)};
        }
        std::this_thread::sleep_for(kStep);
    }
    return lock;
}

SharedFileLock::SharedFileLock(SharedFileLock&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

SharedFileLock::~SharedFileLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // lets go of the lock
    }
}

}  // namespace keluna::shell::system
