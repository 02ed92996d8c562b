// A state file that several running shells share: whatever sits at its path is read without
// waiting or following a link, set aside when it is no file, and changed by one shell at a
// time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/system/read_file.hpp"
#include "shell/system/shared_file.hpp"

namespace keluna::shell::system {
namespace {

namespace fs = std::filesystem;
using Found = StateFileReading::Found;

class SharedFile : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("keluna-shared-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        path_ = (dir_ / "site-permissions").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& text) { std::ofstream(path_) << text; }

    fs::path dir_;
    std::string path_;
};

TEST_F(SharedFile, WhatIsAtThePathIsReadWithoutWaiting) {
    EXPECT_EQ(read_state_file(path_, 100).found, Found::nothing);

    write("keluna-site-permissions 1\n");
    auto reading = read_state_file(path_, 100);
    EXPECT_EQ(reading.found, Found::file);
    EXPECT_EQ(reading.text, "keluna-site-permissions 1\n");

    // Past the bound: one byte more than it, which tells the reader that it is too large.
    write(std::string(5000, 'x'));
    reading = read_state_file(path_, 100);
    EXPECT_EQ(reading.found, Found::file);
    EXPECT_EQ(reading.text.size(), 101u);

    // Nothing but a regular file is read: a pipe with no writer would wait for one.
    const struct {
        const char* what;
        void (*make)(const std::string& path, const fs::path& dir);
    } cases[] = {
        {"a named pipe", [](const std::string& p, const fs::path&) { ::mkfifo(p.c_str(), 0600); }},
        {"a folder", [](const std::string& p, const fs::path&) { fs::create_directory(p); }},
        {"a link",
         [](const std::string& p, const fs::path& d) {
             std::ofstream(d / "elsewhere") << "keluna-site-permissions 1\n";
             fs::create_symlink(d / "elsewhere", p);
         }},
        {"a link to a device",
         [](const std::string& p, const fs::path&) { fs::create_symlink("/dev/zero", p); }},
    };
    for (const auto& c : cases) {
        fs::remove_all(path_);
        c.make(path_, dir_);
        reading = read_state_file(path_, 100);
        EXPECT_EQ(reading.found, Found::not_a_file) << c.what;
        EXPECT_TRUE(reading.text.empty()) << c.what;
    }
    fs::remove_all(path_);
    ::mkfifo(path_.c_str(), 0600);
    EXPECT_EQ(read_state_file(path_, 100).what, "a named pipe");
}

TEST_F(SharedFile, WhatIsNoFileIsSetAsideForANewOne) {
    fs::create_directory(path_);
    std::ofstream(fs::path(path_) / "inside") << "kept";
    const auto aside = set_shared_file_aside(path_);
    ASSERT_TRUE(aside) << aside.error().message;
    EXPECT_TRUE(aside->starts_with(path_ + ".set-aside-"));
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_TRUE(fs::exists(fs::path(aside.value()) / "inside"));
    EXPECT_FALSE(set_shared_file_aside(path_));  // nothing there any more
}

TEST_F(SharedFile, OneShellAtATimeHoldsTheLock) {
    const mode_t old_umask = ::umask(0777);
    auto first = SharedFileLock::take(path_, std::chrono::milliseconds(0));
    ::umask(old_umask);
    ASSERT_TRUE(first) << first.error().message;
    struct stat info {};
    ASSERT_EQ(::stat((path_ + ".lock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // Another open file description (another shell) waits its patience, then gives up.
    const auto second = SharedFileLock::take(path_, std::chrono::milliseconds(50));
    ASSERT_FALSE(second);
    EXPECT_NE(second.error().message.find("another program holds"), std::string::npos);

    { SharedFileLock moved = std::move(first.value()); }
    EXPECT_TRUE(SharedFileLock::take(path_, std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace keluna::shell::system
