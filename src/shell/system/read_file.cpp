#include "shell/system/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace keluna::shell::system {
namespace {

// Closes the descriptor when the read is over, whichever way it ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] int get() const noexcept { return fd_; }

private:
    int fd_;
};

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

Error system_error(const std::string& path, int error) {
    return Error{quoted(path) + " could not be read: " + std::strerror(error)};
}

}  // namespace

Result<std::vector<std::uint8_t>> read_regular_file(const std::string& path,
                                                    std::size_t max_bytes) {
    if (path.find('\0') != std::string::npos) {
        return Error{"a path cannot hold a NUL character"};
    }
    // Without O_NONBLOCK, opening a named pipe would wait for a writer; the descriptor is
    // read only once fstat has shown a regular file.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return Error{"there is no file at " + quoted(path)};
        }
        return system_error(path, errno);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        return system_error(path, errno);
    }
    if (S_ISDIR(status.st_mode)) {
        return Error{quoted(path) + " is a directory"};
    }
    if (!S_ISREG(status.st_mode)) {
        return Error{quoted(path) + " is not a regular file"};
    }
    const Error too_large{quoted(path) + " has more than " + std::to_string(max_bytes) + " bytes"};
    if (static_cast<std::uintmax_t>(status.st_size) > max_bytes) {
        return too_large;
    }
    // The size may change while the file is read (and files of /proc report none): it is read
    // to its end, in pieces, until one byte past the bound tells that it is too large.
    constexpr std::size_t kPiece = 64 * 1024;
    std::vector<std::uint8_t> bytes;
    std::size_t filled = 0;
    while (filled <= max_bytes) {
        bytes.resize(std::min(filled + kPiece, max_bytes + 1));
        const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return system_error(path, errno);
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    if (filled > max_bytes) {
        return too_large;
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace keluna::shell::system
