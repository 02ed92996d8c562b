// Folders and files made for the user alone, whatever the umask, and failures in plain words.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/system/private_files.hpp"

namespace keluna::shell::system {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::string read(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PrivateFiles : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("keluna-private-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
        old_umask_ = ::umask(0);
    }
    void TearDown() override {
        ::umask(old_umask_);
        fs::remove_all(dir_);
    }

    fs::path dir_;
    mode_t old_umask_ = 0;
};

TEST_F(PrivateFiles, FoldersAndFilesAreTheUsersAloneWhateverTheUmask) {
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0777}}) {
        SCOPED_TRACE(mask);
        ::umask(mask);
        const fs::path top = dir_ / ("mask" + std::to_string(mask));
        const fs::path folder = top / "share" / "app";
        ASSERT_TRUE(make_private_folder(folder.string()));
        EXPECT_EQ(mode_of(top), 0700u);
        EXPECT_EQ(mode_of(top / "share"), 0700u);
        EXPECT_EQ(mode_of(folder), 0700u);
        ASSERT_TRUE(write_private_file((folder / "zoom").string(), "1.25\n"));
        EXPECT_EQ(mode_of(folder / "zoom"), 0600u);
        EXPECT_EQ(read(folder / "zoom"), "1.25\n");
    }
}

TEST_F(PrivateFiles, AFolderThatExistsIsTightenedAndThoseAboveItAreLeftAlone) {
    const fs::path above = dir_ / "home";
    const fs::path folder = above / "app";
    fs::create_directories(folder);
    fs::permissions(above, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    fs::permissions(folder, fs::perms::all);
    ASSERT_TRUE(make_private_folder(folder.string()));
    EXPECT_EQ(mode_of(above), 0750u);
    EXPECT_EQ(mode_of(folder), 0700u);
}

TEST_F(PrivateFiles, AFileIsReplacedWholeAndNoTemporaryIsLeft) {
    const fs::path file = dir_ / "state";
    std::ofstream(file) << "old and much longer contents";
    fs::permissions(file, fs::perms::all);
    ASSERT_TRUE(write_private_file(file.string(), "new"));
    EXPECT_EQ(read(file), "new");
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(PrivateFiles, SaysWhenAFileStandsWhereAFolderShouldBe) {
    const fs::path file = dir_ / "data";
    std::ofstream(file) << "x";
    for (const fs::path& folder : {file, file / "app"}) {
        const Status made = make_private_folder(folder.string());
        ASSERT_FALSE(made) << folder;
        EXPECT_EQ(made.error().message, file.string() + " is a file, not a folder");
    }
    const Status checked = check_private_folder((file / "app").string());
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().message, file.string() + " is a file, not a folder");
    const Status written = write_private_file((file / "zoom").string(), "1");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, file.string() + " is a file, not a folder");
}

TEST_F(PrivateFiles, AWritableFolderPassesTheCheckAndKeepsNothingOfIt) {
    const fs::path folder = dir_ / "cache" / "app";
    ASSERT_TRUE(check_private_folder(folder.string()));
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(FileErrorText, NamesWhatAPersonCanActOn) {
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {ENOTDIR, "/home/u/.local is a file, not a folder"},
        {EACCES, "/home/u/.local cannot be written"},
        {EROFS, "/home/u/.local cannot be written"},
        {ENOSPC, "the disk is full"},
        {EDQUOT, "the disk is full"},
        {EIO, "/home/u/.local: Input/output error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_error_text("/home/u/.local", c.error), c.text) << c.error;
    }
}

}  // namespace
}  // namespace keluna::shell::system
