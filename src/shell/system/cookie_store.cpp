#include "shell/system/cookie_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "shell/system/private_files.hpp"

namespace keluna::shell::system {
namespace {

// The database header (https://www.sqlite.org/fileformat.html#the_database_header).
constexpr std::string_view kMagic{"SQLite format 3\0", 16};
constexpr std::size_t kHeaderSize = 100;

unsigned byte_at(std::string_view data, std::size_t at) {
    return static_cast<unsigned char>(data[at]);
}

std::uint32_t big_endian32(std::string_view data, std::size_t at) {
    return (std::uint32_t{byte_at(data, at)} << 24) | (std::uint32_t{byte_at(data, at + 1)} << 16) |
           (std::uint32_t{byte_at(data, at + 2)} << 8) | std::uint32_t{byte_at(data, at + 3)};
}

}  // namespace

CookieStoreState judge_cookie_store(std::string_view header, std::uint64_t size) {
    if (size == 0) {
        // An empty file is a database that was never written: the engine starts it anew.
        return CookieStoreState::sound;
    }
    if (header.size() < kHeaderSize || !header.starts_with(kMagic)) {
        return CookieStoreState::damaged;
    }
    // Page size: a power of two from 512 to 32768, or 1 for 65536.
    std::uint32_t page_size = (byte_at(header, 16) << 8) | byte_at(header, 17);
    if (page_size == 1) {
        page_size = 65536;
    }
    if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0) {
        return CookieStoreState::damaged;
    }
    // Fixed values of every valid database: payload fractions 64, 32 and 32.
    if (byte_at(header, 21) != 64 || byte_at(header, 22) != 32 || byte_at(header, 23) != 32) {
        return CookieStoreState::damaged;
    }
    // The file holds whole pages, at least as many as the header counts when that count is
    // valid (it is when the change counter matches the version-valid-for number).
    if (size % page_size != 0) {
        return CookieStoreState::damaged;
    }
    const std::uint32_t pages = big_endian32(header, 28);
    if (pages != 0 && big_endian32(header, 24) == big_endian32(header, 92) &&
        std::uint64_t{pages} * page_size > size) {
        return CookieStoreState::damaged;
    }
    return CookieStoreState::sound;
}

CookieStoreState check_cookie_store(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return errno == ENOENT ? CookieStoreState::absent : CookieStoreState::damaged;
    }
    struct stat info {};
    std::string header(kHeaderSize, '\0');
    ssize_t got = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        got = ::pread(fd, header.data(), header.size(), 0);
    }
    ::close(fd);
    if (got < 0) {
        return CookieStoreState::damaged;
    }
    header.resize(static_cast<std::size_t>(got));
    return judge_cookie_store(header, static_cast<std::uint64_t>(info.st_size));
}

Result<std::string> move_cookie_store_aside(const std::string& path) {
    const std::string aside = path + ".damaged-" + std::to_string(std::time(nullptr));
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        return Error{file_error_text(path, errno)};
    }
    // The journal belongs to the damaged database; with a new one it would do harm.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string journal = path + suffix;
        if (::access(journal.c_str(), F_OK) == 0) {
            ::rename(journal.c_str(), (aside + suffix).c_str());
        }
    }
    return aside;
}

}  // namespace keluna::shell::system
