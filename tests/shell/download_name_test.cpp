// Names for downloaded files.
#include <gtest/gtest.h>

#include <string>

#include "shell/features/download_name.hpp"

namespace keluna::shell {
namespace {

// Leading dots and blanks go, and each slash or backslash becomes an underscore: "../../.bashrc"
// loses its first two dots and turns into "_.._.bashrc". Control characters and invalid UTF-8 are
// dropped, and a name with nothing left becomes "download".
TEST(DownloadName, SuggestedNamesAreMadeSafe) {
    const struct {
        std::string_view suggested;
        std::string_view name;
    } cases[] = {
        {"invoice.pdf", "invoice.pdf"},
        {"Rechnung März.pdf", "Rechnung März.pdf"},
        {"../../.bashrc", "_.._.bashrc"},
        {"/etc/passwd", "_etc_passwd"},
        {"..\\..\\startup.bat", "_.._startup.bat"},
        {".hidden", "hidden"},
        {" . .profile ", "profile"},
        {"..", "download"},
        {"", "download"},
        {"a\nb\rc\td\x7F"
         "e\xC2\x85"
         "f.txt",
         "abcdef.txt"},
        {"bad\xFF\xFEname.txt", "badname.txt"},
        {"\x01\x02", "download"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(features::safe_download_name(c.suggested), c.name) << c.suggested;
    }
}

TEST(DownloadName, LongNamesAreCutKeepingAShortExtension) {
    const std::string long_stem(300, 'n');
    const std::string cut = features::safe_download_name(long_stem + ".pdf");
    // The limit counts bytes and includes the extension. With one-byte letters the cut can fill it
    // exactly.
    EXPECT_EQ(cut.size(), features::kDownloadNameLimit);
    EXPECT_TRUE(cut.ends_with("nnn.pdf"));

    // A cut never splits a character: 2-byte characters after one ASCII letter.
    std::string wide = "x";
    // 1 + 150 * 2 bytes, and 4 more for ".txt", make 305. Whatever whole characters remain, the
    // length is odd, so the result may end a byte short of the limit; hence "at most" below.
    for (int i = 0; i < 150; ++i) {
        wide += "\xC3\xA9";
    }
    const std::string cut_wide = features::safe_download_name(wide + ".txt");
    EXPECT_LE(cut_wide.size(), features::kDownloadNameLimit);
    EXPECT_TRUE(cut_wide.ends_with("\xC3\xA9.txt"));

    // An extension too long to be one is cut with the rest.
    const std::string no_extension = features::safe_download_name("a." + std::string(300, 'x'));
    EXPECT_EQ(no_extension.size(), features::kDownloadNameLimit);
    EXPECT_TRUE(no_extension.starts_with("a.xxx"));
}

// Only the last dot starts the extension, so "archive.tar.gz" is numbered before ".gz". Without a
// dot the number goes at the end.
TEST(DownloadName, TakenNamesAreNumberedBeforeTheExtension) {
    EXPECT_EQ(features::numbered_download_name("invoice.pdf", 1), "invoice (1).pdf");
    EXPECT_EQ(features::numbered_download_name("archive.tar.gz", 2), "archive.tar (2).gz");
    EXPECT_EQ(features::numbered_download_name("README", 12), "README (12)");
}

}  // namespace
}  // namespace keluna::shell
