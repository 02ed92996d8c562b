// The persistent cookie store (an SQLite database that the engine's network process opens):
// a store the engine cannot read would sign the user out at every start, for good, with only
// the library's own warnings to show for it. It is checked before the engine gets it, and a
// damaged one is moved aside, kept for whoever wants to look at it, so that a new one starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace keluna::shell::system {

enum class CookieStoreState {
    absent,   // none yet: the engine makes one
    sound,    // an SQLite database whose header and size agree
    damaged,  // anything else
};

// Judges the first bytes of a store (at least its 100-byte header) and its size on the disk.
[[nodiscard]] CookieStoreState judge_cookie_store(std::string_view header, std::uint64_t size);

// Reads and judges the store at `path`.
[[nodiscard]] CookieStoreState check_cookie_store(const std::string& path);

// Moves a damaged store, and the engine's journal files beside it, aside under a name that says
// so ("<path>.damaged-<seconds since the epoch>"); gives that name.
Result<std::string> move_cookie_store_aside(const std::string& path);

}  // namespace keluna::shell::system
