// Download work folders: made private and held, and the leftovers of earlier runs removed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "shell/system/download_work.hpp"

namespace keluna::shell::system {
namespace {

namespace fs = std::filesystem;

class DownloadWork : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("keluna-downloads-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(DownloadWork, LeftoversGoAndEverythingElseStays) {
    // What an earlier run left: a work folder with its partial data, and an empty one.
    fs::create_directory(dir_ / ".keluna-download-Ab12Cd");
    std::ofstream(dir_ / ".keluna-download-Ab12Cd" / "partial") << "half a file";
    fs::create_directory(dir_ / ".keluna-download-zzzzzz");
    // The user's own files and folders, whatever their names look like.
    std::ofstream(dir_ / ".keluna-download-file00") << "a file, not a folder";
    fs::create_directory(dir_ / ".keluna-download-toolong1");
    fs::create_directory(dir_ / ".keluna-download-ab/");
    fs::create_directory(dir_ / "invoice");
    std::ofstream(dir_ / "invoice.pdf") << "mine";
    fs::create_directory(dir_ / "elsewhere");
    fs::create_directory_symlink(dir_ / "elsewhere", dir_ / ".keluna-download-link00");
    std::ofstream(dir_ / "elsewhere" / "keep") << "mine";
    // A folder with more than plain files in it is not one of ours: it stays.
    fs::create_directories(dir_ / ".keluna-download-nested" / "sub");

    EXPECT_EQ(remove_leftover_work_folders(dir_.string()), 2u);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        left.insert(entry.path().filename().string());
    }
    EXPECT_EQ(left,
              (std::set<std::string>{".keluna-download-file00", ".keluna-download-toolong1",
                                     ".keluna-download-ab", "invoice", "invoice.pdf", "elsewhere",
                                     ".keluna-download-link00", ".keluna-download-nested"}));
    EXPECT_TRUE(fs::exists(dir_ / "elsewhere" / "keep"));
}

TEST_F(DownloadWork, AFolderARunningDownloadHoldsIsLeftAlone) {
    auto held = DownloadWorkFolder::make(dir_.string());
    ASSERT_TRUE(held) << held.error().message;
    const fs::path path = held->path();
    EXPECT_TRUE(is_download_work_folder_name(path.filename().string()));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::ofstream(path / "partial") << "in progress";

    EXPECT_EQ(remove_leftover_work_folders(dir_.string()), 0u);
    EXPECT_TRUE(fs::exists(path / "partial"));
    held->remove();
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(DownloadWork, AMissingDownloadFolderIsNoError) {
    EXPECT_EQ(remove_leftover_work_folders((dir_ / "missing").string()), 0u);
    EXPECT_FALSE(DownloadWorkFolder::make((dir_ / "missing").string()));
}

}  // namespace
}  // namespace keluna::shell::system
