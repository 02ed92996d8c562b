// The session's downloads in one entry: the latest with its progress, a count, the list.
#include <gtest/gtest.h>

#include <cmath>

#include "shell/features/download_list.hpp"

namespace keluna::shell::features {
namespace {

using namespace std::chrono_literals;
using Clock = DownloadList::Clock;

// Times are passed in, so the test moves through hours without waiting.
TEST(DownloadList, ThreeDownloadsAreOneEntryThatStopsCoveringThePage) {
    const Clock::time_point t0{};
    DownloadList list;
    EXPECT_EQ(list.latest(), nullptr);
    EXPECT_FALSE(list.covers_page(t0));

    const auto a = list.started("a.pdf");
    const auto b = list.started("b.pdf");
    EXPECT_TRUE(list.progressed(a, 0.5));
    const auto c = list.started("c.pdf");
    EXPECT_EQ(list.count(), 3u);
    EXPECT_EQ(list.in_progress(), 3u);
    EXPECT_EQ(list.latest()->id, c);
    EXPECT_TRUE(list.covers_page(t0 + 1h));  // running downloads cover it however long
    // While anything runs, the moment the page is uncovered is not known yet.
    EXPECT_EQ(list.uncovers_at(), std::nullopt);

    // The name given on saving replaces the one from the start: "a.pdf" is listed as "a (1).pdf"
    // below.
    EXPECT_TRUE(list.saved(a, "a (1).pdf", "/home/u/Downloads/a (1).pdf", t0 + 1s));
    EXPECT_TRUE(list.failed(b, t0 + 2s));
    // Two of the three are finished, but c still runs and keeps the page covered.
    EXPECT_TRUE(list.covers_page(t0 + 10s));
    // The finish time is the one passed in, so c counts as finished at 3 s although the line above
    // already asked about 10 s.
    EXPECT_TRUE(list.saved(c, "c.pdf", "/home/u/Downloads/c.pdf", t0 + 3s));

    // The last to finish counts.
    EXPECT_EQ(list.uncovers_at(), t0 + 3s + DownloadList::kCoversPageFor);
    // The end is exclusive: a millisecond before it the page is still covered, at the moment
    // itself no longer.
    EXPECT_TRUE(list.covers_page(t0 + 3s + DownloadList::kCoversPageFor - 1ms));
    EXPECT_FALSE(list.covers_page(t0 + 3s + DownloadList::kCoversPageFor));

    // Still one entry with all three, newest first.
    ASSERT_EQ(list.entries().size(), 3u);
    EXPECT_EQ(list.entries()[0].name, "c.pdf");
    EXPECT_EQ(list.entries()[2].name, "a (1).pdf");
    EXPECT_EQ(download_count_text(list.count()), "3 downloads");

    // A new download covers the page again.
    (void)list.started("d.pdf");
    EXPECT_TRUE(list.covers_page(t0 + 1h));
}

// One download in each state: saved, failed and still running. Just the saved one yields a path.
TEST(DownloadList, OpenAndShowInFolderOnlyForSavedFiles) {
    DownloadList list;
    const auto saved = list.started("a.pdf");
    const auto failed = list.started("b.pdf");
    const auto running = list.started("c.pdf");
    ASSERT_TRUE(list.saved(saved, "a.pdf", "/d/a.pdf", Clock::time_point{}));
    ASSERT_TRUE(list.failed(failed, Clock::time_point{}));
    EXPECT_EQ(list.saved_file(saved), "/d/a.pdf");
    EXPECT_EQ(list.saved_file(failed), std::nullopt);
    EXPECT_EQ(list.saved_file(running), std::nullopt);
    EXPECT_EQ(list.saved_file(999), std::nullopt);

    // A finished download does not change again, and unknown ids change nothing.
    EXPECT_FALSE(list.failed(saved, Clock::time_point{}));
    EXPECT_FALSE(list.progressed(saved, 0.1));
    EXPECT_FALSE(list.saved(failed, "b.pdf", "/d/b.pdf", Clock::time_point{}));
    EXPECT_FALSE(list.progressed(999, 0.5));
    // The refused calls above left the saved entry and its path as they were.
    EXPECT_EQ(list.saved_file(saved), "/d/a.pdf");
}

TEST(DownloadList, SummariesShowProgressWithinBounds) {
    DownloadList list;
    const auto id = list.started("invoice.pdf");
    // Before the first progress report the summary carries no percentage.
    EXPECT_EQ(download_summary(*list.latest()), "Downloading \u201Cinvoice.pdf\u201D");
    const struct {
        double fraction;
        std::string_view summary;
    } cases[] = {
        {0.456, "Downloading \u201Cinvoice.pdf\u201D (45%)"},
        {-3.0, "Downloading \u201Cinvoice.pdf\u201D (0%)"},
        {7.0, "Downloading \u201Cinvoice.pdf\u201D (100%)"},
        {std::nan(""), "Downloading \u201Cinvoice.pdf\u201D (100%)"},  // ignored: stays at 7
    };
    // The rows run in order on one download, so each starts from the fraction the row before left.
    // 0.456 shows as 45%, cut and not rounded; -3 and 7 are held to 0% and 100%; NaN leaves the
    // 100% of the row before.
    for (const auto& c : cases) {
        (void)list.progressed(id, c.fraction);
        EXPECT_EQ(download_summary(*list.latest()), c.summary) << c.fraction;
    }
    ASSERT_TRUE(list.failed(id, Clock::time_point{}));
    EXPECT_EQ(download_summary(*list.latest()), "Could not download \u201Cinvoice.pdf\u201D");
    const auto saved = list.started("x.txt");
    ASSERT_TRUE(list.saved(saved, "x (2).txt", "/d/x (2).txt", Clock::time_point{}));
    // The summary names the file as saved, not as it was first suggested.
    EXPECT_EQ(download_summary(*list.latest()), "Saved \u201Cx (2).txt\u201D");
    EXPECT_EQ(download_count_text(1), "1 download");
    EXPECT_EQ(download_count_text(0), "0 downloads");
    EXPECT_EQ(nothing_opened_text("x (2).txt"), "No program opened \u201Cx (2).txt\u201D");
    EXPECT_EQ(nothing_showed_text("Downloads"),
              "No program showed the folder \u201CDownloads\u201D");
}

// In all kLimit + 2 downloads start, so two entries have to go. The running one is the oldest of
// all and must survive, while the oldest finished one leaves.
TEST(DownloadList, KeepsRunningDownloadsWhenTheListIsFull) {
    DownloadList list;
    const auto running = list.started("running.bin");
    const auto first_finished = list.started("first.bin");
    ASSERT_TRUE(list.saved(first_finished, "first.bin", "/d/first.bin", Clock::time_point{}));
    for (std::size_t i = 0; i < DownloadList::kLimit; ++i) {
        const auto id = list.started("n" + std::to_string(i));
        ASSERT_TRUE(list.failed(id, Clock::time_point{}));
    }
    EXPECT_EQ(list.entries().size(), DownloadList::kLimit);
    // The count is of downloads started in the session, so it keeps growing when entries are
    // dropped.
    EXPECT_EQ(list.count(), DownloadList::kLimit + 2);
    // Newest come first, so the oldest entry is at the back.
    EXPECT_EQ(list.entries().back().id, running);
    EXPECT_EQ(list.saved_file(first_finished), std::nullopt);  // left the list
    // The id still finds its entry after others were removed.
    EXPECT_TRUE(list.progressed(running, 0.5));
}

}  // namespace
}  // namespace keluna::shell::features
