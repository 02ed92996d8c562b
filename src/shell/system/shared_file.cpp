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
namespace {

std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISLNK(mode)) {
        return "a link";
    }
    return "not a regular file";
}

SharedFileReading not_a_file(std::string what) {
    return {SharedFileReading::Found::not_a_file, {}, std::move(what)};
}

SharedFileReading unreadable(const std::string& path, int error) {
    return {SharedFileReading::Found::unreadable, {}, file_error_text(path, error)};
}

}  // namespace

SharedFileReading read_shared_file(const std::string& path, std::size_t max_bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            return {};
        }
        // O_NOFOLLOW refuses a link with ELOOP; say what is there instead.
        struct stat link {};
        if (error == ELOOP && ::lstat(path.c_str(), &link) == 0) {
            return not_a_file(kind_of(link.st_mode));
        }
        return unreadable(path, error);
    }
    SharedFileReading reading;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        reading = unreadable(path, errno);
    } else if (!S_ISREG(status.st_mode)) {
        reading = not_a_file(kind_of(status.st_mode));
    } else {
        reading.found = SharedFileReading::Found::file;
        char buffer[8192];
        while (reading.text.size() <= max_bytes) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                reading = unreadable(path, errno);
                break;
            }
            if (got == 0) {
                break;
            }
            reading.text.append(buffer, static_cast<std::size_t>(got));
        }
        if (reading.text.size() > max_bytes + 1) {
            reading.text.resize(max_bytes + 1);
        }
    }
    ::close(fd);
    return reading;
}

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
