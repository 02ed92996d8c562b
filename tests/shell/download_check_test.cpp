// Finished downloads judged whole or not from what the server announced.
#include <gtest/gtest.h>

#include "shell/features/download_check.hpp"

namespace keluna::shell::features {
namespace {

TEST(DownloadCheck, AnnouncedLengthAgainstTheBytesReceived) {
    const struct {
        const char* name;
        std::optional<std::string_view> length;
        std::string_view encoding;
        std::uint64_t received;
        DownloadEnd end;
    } cases[] = {
        {"all of it", "100000", "", 100000, DownloadEnd::whole},
        {"cut off", "100000", "", 1000, DownloadEnd::cut_off},
        {"nothing of it", "100000", "", 0, DownloadEnd::cut_off},
        {"more than announced", "10", "", 11, DownloadEnd::longer},
        {"an empty file", "0", "", 0, DownloadEnd::whole},
        {"blanks around", " 42\t", "", 42, DownloadEnd::whole},
        {"identity is no encoding", "42", "Identity", 41, DownloadEnd::cut_off},
        // The length of a compressed body says nothing of the bytes it unpacks to.
        {"gzip", "42", "gzip", 1000, DownloadEnd::whole},
        // No length, or one that is no number: the end of the connection is the end.
        {"no length", std::nullopt, "", 1000, DownloadEnd::whole},
        {"not a number", "lots", "", 1, DownloadEnd::whole},
        {"negative", "-1", "", 1, DownloadEnd::whole},
        {"two values", "10, 10", "", 10, DownloadEnd::whole},
        {"beyond 64 bits", "99999999999999999999999", "", 1, DownloadEnd::whole},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(judge_download(c.length, c.encoding, c.received), c.end) << c.name;
    }
}

}  // namespace
}  // namespace keluna::shell::features
