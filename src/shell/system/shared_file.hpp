// A small state file of the user's that several running shells share (the site permissions:
// two sessions of one user have one home): set aside when what sits at its path is no file
// (read_state_file tells), and changed under a lock, so that two shells take turns and each
// reads what the other wrote before it writes.
#pragma once

#include <chrono>
#include <string>

#include "shell/result.hpp"

namespace keluna::shell::system {

// Moves what is at `path` aside, as "<path>.set-aside-<seconds since the epoch>", so that a
// new file can take its place; gives that name.
[[nodiscard]] Result<std::string> set_shared_file_aside(const std::string& path);

// An exclusive lock among the shells that change the file at `path`, held while this object
// lives: a lock on "<path>.lock" (made 0600 when missing). The file itself is replaced whole
// on each write (a new file renamed over it), so it cannot carry the lock.
class SharedFileLock {
public:
    // Takes the lock, waiting at most `patience` for another shell to let go: a shell holds it
    // only to read, merge and write a few lines.
    [[nodiscard]] static Result<SharedFileLock> take(const std::string& path,
                                                     std::chrono::milliseconds patience);
    ~SharedFileLock();
    SharedFileLock(SharedFileLock&& other) noexcept;
    SharedFileLock& operator=(SharedFileLock&&) = delete;
    SharedFileLock(const SharedFileLock&) = delete;
    SharedFileLock& operator=(const SharedFileLock&) = delete;

private:
    explicit SharedFileLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace keluna::shell::system
