#include "shell/system/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "shell/system/private_files.hpp"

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

// What one read found: the bytes of a regular file, or why there are none.
struct Found {
    enum class Kind { file, missing, not_regular, too_large, failed };
    Kind kind = Kind::file;
    std::vector<std::uint8_t> bytes;
    mode_t mode = 0;  // for not_regular
    int error = 0;    // for failed
};

// The one way the shell reads a small file: opened without waiting (without O_NONBLOCK, opening
// a named pipe would wait for a writer), read only once fstat has shown a regular file, and in
// pieces to its end (the size may change while it is read, and files of /proc report none)
// until one byte past the bound tells that it is too large. A file whose size is past the
// bound is not read at all, unless `read_past_size` asks for what fits in the bound.
Found read_bounded(const std::string& path, std::size_t max_bytes, bool follow_links,
                   bool read_past_size) {
    Found found;
    const int flags =
        O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow_links ? 0 : O_NOFOLLOW);
    Descriptor file(::open(path.c_str(), flags));
    if (file.get() < 0) {
        const int error = errno;
        struct stat link {};
        if (error == ENOENT || error == ENOTDIR) {
            found.kind = Found::Kind::missing;
        } else if (!follow_links && error == ELOOP && ::lstat(path.c_str(), &link) == 0) {
            found.kind = Found::Kind::not_regular;
            found.mode = link.st_mode;
        } else {
            found.kind = Found::Kind::failed;
            found.error = error;
        }
        return found;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        found.kind = Found::Kind::failed;
        found.error = errno;
        return found;
    }
    if (!S_ISREG(status.st_mode)) {
        found.kind = Found::Kind::not_regular;
        found.mode = status.st_mode;
        return found;
    }
    if (!read_past_size && static_cast<std::uintmax_t>(status.st_size) > max_bytes) {
        found.kind = Found::Kind::too_large;
        return found;
    }
    constexpr std::size_t kPiece = 64 * 1024;
    std::size_t filled = 0;
    while (filled <= max_bytes) {
        found.bytes.resize(std::min(filled + kPiece, max_bytes + 1));
        const ssize_t got =
            ::read(file.get(), found.bytes.data() + filled, found.bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            found.kind = Found::Kind::failed;
            found.error = errno;
            return found;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    found.bytes.resize(filled);
    if (filled > max_bytes) {
        found.kind = Found::Kind::too_large;
    }
    return found;
}

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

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

}  // namespace

Result<std::vector<std::uint8_t>> read_regular_file(const std::string& path,
                                                    std::size_t max_bytes) {
    if (path.find('\0') != std::string::npos) {
        return Error{"a path cannot hold a NUL character"};
    }
    Found found = read_bounded(path, max_bytes, true, false);
    switch (found.kind) {
        case Found::Kind::file:
            return std::move(found.bytes);
        case Found::Kind::missing:
            return Error{"there is no file at " + quoted(path)};
        case Found::Kind::not_regular:
            return Error{quoted(path) +
                         (S_ISDIR(found.mode) ? " is a directory" : " is not a regular file")};
        case Found::Kind::too_large:
            return Error{quoted(path) + " has more than " + std::to_string(max_bytes) + " bytes"};
        case Found::Kind::failed:
            break;
    }
    return Error{quoted(path) + " could not be read: " + std::strerror(found.error)};
}

StateFileReading read_state_file(const std::string& path, std::size_t max_bytes) {
    using Reading = StateFileReading;
    Found found = read_bounded(path, max_bytes, false, true);
    switch (found.kind) {
        case Found::Kind::missing:
            return {};
        case Found::Kind::not_regular:
            return {Reading::Found::not_a_file, {}, kind_of(found.mode)};
        case Found::Kind::failed:
            return {Reading::Found::unreadable, {}, file_error_text(path, found.error)};
        case Found::Kind::too_large:
        case Found::Kind::file:
            break;
    }
    // A file past the bound keeps one byte more than it: whoever reads the text knows that
    // it is too large.
    return {Reading::Found::file, std::string(found.bytes.begin(), found.bytes.end()), {}};
}

}  // namespace keluna::shell::system
