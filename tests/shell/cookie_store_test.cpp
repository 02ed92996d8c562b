// A cookie store the engine could not read is recognised before the engine gets it, and kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/system/cookie_store.hpp"

namespace keluna::shell::system {
namespace {

namespace fs = std::filesystem;

// A database header as SQLite writes it: page size, fixed fractions, page count and the two
// counters that make the count valid.
std::string header(unsigned page_size, unsigned pages) {
    // Bytes not set below stay zero. SQLite stores its numbers big-endian, so for small values it
    // is enough to write the low byte of each field.
    std::string h(100, '\0');
    // The explicit length of 16 takes in the zero byte that ends the magic string; a plain C
    // string would stop before it.
    h.replace(0, 16, std::string("SQLite format 3\0", 16));
    // Big-endian in two bytes: 4096 becomes 0x10 0x00. 65536 does not fit, so the format writes it
    // as 1, which is why the 64 KiB case passes 1.
    h[16] = static_cast<char>((page_size >> 8) & 0xff);
    h[17] = static_cast<char>(page_size & 0xff);
    h[18] = h[19] = 1;
    h[21] = 64;
    h[22] = h[23] = 32;
    h[27] = 7;  // change counter
    // Only the low byte is written, so `pages` must stay below 256.
    h[31] = static_cast<char>(pages);
    h[95] = 7;  // valid for that change
    return h;
}

// Header and file size are given separately so that they can disagree: three pages of 4096 bytes
// need 12288, and a file of 8192 is damaged. An empty file is sound.
TEST(CookieStore, TellsASoundDatabaseFromADamagedOne) {
    const struct {
        const char* name;
        std::string header;
        std::uint64_t size;
        CookieStoreState state;
    } cases[] = {
        {"sound", header(4096, 3), 3 * 4096, CookieStoreState::sound},
        {"64 KiB pages", header(1, 2), 2 * 65536, CookieStoreState::sound},
        {"never written", "", 0, CookieStoreState::sound},
        {"not a database", std::string(100, 'x'), 4096, CookieStoreState::damaged},
        {"cut off header", header(4096, 1).substr(0, 50), 50, CookieStoreState::damaged},
        {"cut off pages", header(4096, 3), 2 * 4096, CookieStoreState::damaged},
        {"half a page", header(4096, 1), 4096 + 100, CookieStoreState::damaged},
        {"page size no power of two", header(3000, 1), 3000, CookieStoreState::damaged},
        {"wrong fractions", header(4096, 1).replace(21, 1, 1, '\x10'), 4096,
         CookieStoreState::damaged},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(judge_cookie_store(c.header, c.size), c.state) << c.name;
    }
}

TEST(CookieStore, ADamagedStoreIsKeptAsideWithItsJournal) {
    const fs::path dir =
        fs::temp_directory_path() / ("keluna-cookies-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path store = dir / "cookies.sqlite";
    EXPECT_EQ(check_cookie_store(store.string()), CookieStoreState::absent);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // check reads it.
    std::ofstream(store) << "garbage that is no database";
    std::ofstream(dir / "cookies.sqlite-wal") << "journal";
    EXPECT_EQ(check_cookie_store(store.string()), CookieStoreState::damaged);

    const auto aside = move_cookie_store_aside(store.string());
    ASSERT_TRUE(aside) << aside.error().message;
    EXPECT_TRUE(aside.value().starts_with(store.string() + ".damaged-"));
    EXPECT_FALSE(fs::exists(store));
    // The journal has to leave with its database, or a new store at the old path would find a
    // journal that is not its own.
    EXPECT_FALSE(fs::exists(dir / "cookies.sqlite-wal"));
    std::ifstream kept(aside.value());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "garbage that is no database");
    EXPECT_TRUE(fs::exists(aside.value() + "-wal"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace keluna::shell::system
