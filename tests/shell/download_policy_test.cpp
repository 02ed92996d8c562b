// Which downloads the user asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "shell/features/download_policy.hpp"

namespace keluna::shell::features {
namespace {

using Clock = DownloadIntents::Clock;
using std::chrono::seconds;

constexpr const char* kPortal = "https://keluna.solvanta.com";
constexpr const char* kInvoice = "https://keluna.solvanta.com/invoice.pdf";
constexpr const char* kPage = "https://keluna.solvanta.com/bookings";

// The defaults stand for a portal page in the window and the clock's epoch, the same instant as
// the `{}` the tests pass when they note a click. `intents` is not const because a download that
// is let through uses up its click.
std::optional<std::string> refusal(DownloadIntents& intents, const char* uri,
                                   const char* page = kPage, Clock::time_point now = {}) {
    return download_refusal({uri, kPortal, page}, intents, now);
}

// In all rows but one the click is there, so the refusal comes from the one thing that row
// changes. The lifetime is inclusive: a download exactly kDownloadIntentLifetime after the click
// still starts, one second later it does not.
TEST(DownloadPolicy, OnlyWhatTheUserAskedThePortalForStarts) {
    const Clock::time_point t0{};
    const struct {
        const char* name;
        const char* uri;
        const char* page;
        bool clicked;  // the user clicked a link to `uri` at t0
        seconds after;
        std::optional<std::string> refusal;
    } cases[] = {
        {"a click of the user", kInvoice, kPage, true, seconds(1), std::nullopt},
        {"still within the lifetime", kInvoice, kPage, true, kDownloadIntentLifetime, std::nullopt},
        {"too late for the click", kInvoice, kPage, true, kDownloadIntentLifetime + seconds(1),
         "no click of the user asked for it"},
        {"no click at all", kInvoice, kPage, false, seconds(1),
         "no click of the user asked for it"},
        {"another origin", "https://files.example/invoice.pdf", kPage, true, seconds(1),
         "it does not come from the portal"},
        {"the portal on another port", "https://keluna.solvanta.com:8443/invoice.pdf", kPage, true,
         seconds(1), "it does not come from the portal"},
        {"a page of another origin in the window", kInvoice, "https://pay.example/checkout", true,
         seconds(1), "the window shows a page of another origin"},
        {"a data: URL", "data:application/pdf;base64,JVBERi0=", kPage, true, seconds(1),
         "data: URLs are not saved"},
        {"an address that does not parse", "https://", kPage, true, seconds(1),
         "it does not come from the portal"},
    };
    for (const auto& c : cases) {
        // Fresh for each row, so that a click noted for one cannot vouch for the next.
        DownloadIntents intents;
        if (c.clicked) {
            // The click is noted for the row's own address. The rows with another origin or a
            // data: URL are therefore refused in spite of a matching click.
            intents.note_navigation(c.uri, true, t0);
        }
        EXPECT_EQ(refusal(intents, c.uri, c.page, t0 + c.after), c.refusal) << c.name;
    }
}

TEST(DownloadPolicy, AClickVouchesForOneDownload) {
    DownloadIntents intents;
    intents.note_navigation(kInvoice, true, {});
    // Letting the download through consumes the click, so the same address at the same instant is
    // refused on the next line.
    EXPECT_EQ(refusal(intents, kInvoice), std::nullopt);
    EXPECT_EQ(refusal(intents, kInvoice), "no click of the user asked for it");
}

TEST(DownloadPolicy, OnlyAClickOrAnAdmittedFileVouchesForADownload) {
    const Clock::time_point t0{};
    DownloadIntents intents;
    // A page's own navigation vouches for nothing.
    intents.note_navigation("https://keluna.solvanta.com/unasked.pdf", false, t0);
    // The file that answered a load the user started on the portal, under its own address.
    intents.note_admitted_file(kInvoice, t0 + seconds(1));
    // The admitted file needs no click noted here; its own note vouches for it, one second old at
    // this point.
    EXPECT_EQ(refusal(intents, kInvoice, kPage, t0 + seconds(2)), std::nullopt);
    EXPECT_EQ(refusal(intents, "https://keluna.solvanta.com/unasked.pdf", kPage, t0 + seconds(2)),
              "no click of the user asked for it");
}

// A save request is kept apart from the clicks: it is matched by address, taken once, and expires
// after the same lifetime.
TEST(DownloadPolicy, ASaveRequestMarksTheLoadThatStartsAtItsAddress) {
    const Clock::time_point t0{};
    DownloadIntents intents;
    intents.note_save_request(kInvoice, t0);
    // Another load, a load whose start is not known, or one too late: not the request's.
    EXPECT_FALSE(intents.take_save_request("https://keluna.solvanta.com/other.pdf", t0));
    // An empty address matches no request, even while one is pending.
    EXPECT_FALSE(intents.take_save_request("", t0));
    // The two failed attempts above did not use the request up.
    EXPECT_TRUE(intents.take_save_request(kInvoice, t0 + seconds(1)));
    EXPECT_FALSE(intents.take_save_request(kInvoice, t0 + seconds(1)));  // used up
    // Noted anew because the first request is spent, so the refusal below can come only from its
    // age.
    intents.note_save_request(kInvoice, t0);
    EXPECT_FALSE(intents.take_save_request(kInvoice, t0 + kDownloadIntentLifetime + seconds(1)));
    // It vouches for no download by itself: the answer's file is admitted, or refused, by the
    // rules for a file of the top-level page.
    intents.note_save_request(kInvoice, t0);
    // The request is fresh and for this very address, and the download is still refused.
    EXPECT_EQ(refusal(intents, kInvoice), "no click of the user asked for it");
}

// Three things are judged: whether the user started the load, which origin asked for it, and the
// origins it went through. One foreign origin anywhere in the chain is enough to refuse, even if
// the load ends on the portal, and an empty chain is refused too.
TEST(DownloadPolicy, AFileOfTheTopLevelPageNeedsALoadThatWasThePortalsAllTheWay) {
    // The strings are declared before the table because its `starter` views point into them and
    // must not outlive them.
    const std::string portal = kPortal;
    const std::string other = "https://files.example";
    const struct {
        const char* name;
        bool by_user;
        std::string_view starter;
        std::vector<std::string> origins;
        std::optional<std::string> refusal;
    } cases[] = {
        {"a click on a portal page", true, kPortal, {portal}, std::nullopt},
        {"redirected within the portal", true, kPortal, {portal, portal}, std::nullopt},
        {"a page's script or timer",
         false,
         kPortal,
         {portal},
         "no click of the user started its load"},
        {"a target=_top link in a frame of another origin",
         true,
         other,
         {portal},
         "no portal page asked for it"},
        {"a frame that sends no Referer", true, "", {portal}, "no portal page asked for it"},
        {"the portal on another port",
         true,
         "https://keluna.solvanta.com:8443",
         {portal},
         "no portal page asked for it"},
        {"bounced through another origin",
         true,
         kPortal,
         {portal, other, portal},
         "its load passed through another origin"},
        {"started on another origin",
         true,
         kPortal,
         {other, portal},
         "its load passed through another origin"},
        {"no address known", true, kPortal, {}, "its load passed through another origin"},
    };
    for (const auto& c : cases) {
        // No DownloadIntents here: the answer depends on the arguments alone, so the rows cannot
        // affect one another.
        EXPECT_EQ(attachment_refusal({c.by_user, c.starter, c.origins}, kPortal), c.refusal)
            << c.name;
    }
}

// The memory holds kMostDownloadIntents clicks. The invoice's click comes first and that many
// follow, which is one too many, so exactly one has to go.
TEST(DownloadPolicy, APageCannotGrowTheMemoryOfIntents) {
    DownloadIntents intents;
    intents.note_navigation(kInvoice, true, {});
    for (std::size_t i = 0; i < kMostDownloadIntents; ++i) {
        intents.note_navigation("https://keluna.solvanta.com/" + std::to_string(i), true, {});
    }
    // The oldest went to make room.
    EXPECT_EQ(refusal(intents, kInvoice), "no click of the user asked for it");
    // The second click noted is now the oldest and still vouches, so no more than one was dropped.
    EXPECT_EQ(refusal(intents, "https://keluna.solvanta.com/0"), std::nullopt);
}

// Only the type before the semicolon counts, in any letter case: a file name of "attachment.pdf"
// does not make an inline answer a download. The frame matters just for attachments; anything else
// is shown in either place.
TEST(DownloadPolicy, FilesOfTheTopLevelPageBecomeDownloadsAndFramesFilesAreRefused) {
    const struct {
        std::optional<std::string_view> disposition;
        bool main_frame;
        ResponseRoute route;
    } cases[] = {
        {std::nullopt, true, ResponseRoute::show},
        {"inline", true, ResponseRoute::show},
        {"inline; filename=attachment.pdf", true, ResponseRoute::show},
        {"attachment", true, ResponseRoute::download},
        {"Attachment; filename=\"a.pdf\"", true, ResponseRoute::download},
        {"ATTACHMENT", false, ResponseRoute::refuse},
        {"attachment; filename=a.pdf", false, ResponseRoute::refuse},
        {std::nullopt, false, ResponseRoute::show},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(route_response(c.disposition, c.main_frame), c.route)
            << c.disposition.value_or("(none)") << " main frame " << c.main_frame;
    }
}

}  // namespace
}  // namespace keluna::shell::features
