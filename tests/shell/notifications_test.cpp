// A page's notifications on the desktop: their text and image, and their ids both ways.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "shell/features/notifications.hpp"

namespace keluna::shell::features {
namespace {

constexpr std::string_view kPortal = "https://portal.example.com";
const NotificationSender kSender{"KELUNA", "com.solvanta.keluna.desktop"};

std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return count;
}

std::optional<std::uint64_t> clicked_page(const NotificationTracker& tracker,
                                          std::uint32_t desktop_id) {
    const auto click = tracker.clicked(desktop_id);
    return click ? click->page_id : std::nullopt;
}

TEST(DesktopNotification, CarriesTheApplicationAndCleanText) {
    const struct {
        std::string_view title;
        std::string_view body;
        bool markup;
        std::string_view summary;
        std::string_view shown_body;
    } cases[] = {
        {"Booking confirmed", "Room 4 at 10:00", false, "Booking confirmed", "Room 4 at 10:00"},
        {"  Check-in\nopens\tsoon ", "Line one\r\nLine two\rLine three\n\n", false,
         "Check-in opens soon", "Line one\nLine two\nLine three"},
        {"Bad\xFF"
         "byte",
         "nul\x01here\xC2\x85", false,
         "Bad\xEF\xBF\xBD"
         "byte",
         "nul here"},
        // Where the service reads markup, both are escaped.
        {"<b>Title</b> & co", "<a href=\"https://evil.example\">pay</a> & go", true,
         "&lt;b&gt;Title&lt;/b&gt; &amp; co",
         "&lt;a href=&quot;https://evil.example&quot;&gt;pay&lt;/a&gt; &amp; go"},
        {"<b>Plain</b>", "<b>kept as written</b>", false, "<b>Plain</b>", "<b>kept as written</b>"},
        {"", "", true, "", ""},
        // Both end at a NUL, as the engine hands them over.
        {std::string_view("Booked\0 hidden", 14), std::string_view("Room 4\0 and more", 17), false,
         "Booked", "Room 4"},
        {std::string_view("\0after", 6), "", false, "", ""},
    };
    for (const auto& c : cases) {
        const auto out = desktop_notification({c.title, c.body, ""}, kSender, c.markup, kPortal);
        EXPECT_EQ(out.summary, c.summary) << c.title;
        EXPECT_EQ(out.body, c.shown_body) << c.body;
        EXPECT_EQ(out.app_name, "KELUNA");
        EXPECT_EQ(out.app_icon, "com.solvanta.keluna.desktop");
        EXPECT_EQ(out.desktop_entry, "com.solvanta.keluna.desktop");
        EXPECT_FALSE(out.image_url);
    }
}

TEST(DesktopNotification, DirectionControlsStayWithinTheText) {
    // FSI ... PDI around a text that holds controls; what it opens is closed inside.
    const std::string fsi = "\xE2\x81\xA8";
    const std::string pdi = "\xE2\x81\xA9";
    const std::string rlo = "\xE2\x80\xAE";
    const std::string lre = "\xE2\x80\xAA";
    const std::string pdf = "\xE2\x80\xAC";
    const std::string rli = "\xE2\x81\xA7";
    const std::string rlm = "\xE2\x80\x8F";
    const struct {
        std::string given;
        std::string shown;
    } cases[] = {
        {"Invoice", "Invoice"},
        // A mark is no control: such text is left as it is.
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D" + rlm + " 4",
         "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D" + rlm + " 4"},
        // An override that would turn "fdp.exe" around, and what follows the text.
        {"invoice" + rlo + "fdp.exe", fsi + "invoice" + rlo + "fdp.exe" + pdf + pdi},
        {lre + "a" + rli + "b", fsi + lre + "a" + rli + "b" + pdi + pdf + pdi},
        // Closed within the text: only the outer isolate is added.
        {rlo + "ab" + pdf + " c", fsi + rlo + "ab" + pdf + " c" + pdi},
        {rli + "ab" + pdi, fsi + rli + "ab" + pdi + pdi},
        // A closing isolate that opened nothing would close the one around the text.
        {"a" + pdi + rlo + "b", fsi + "a" + rlo + "b" + pdf + pdi},
        // A closing embedding inside an isolate leaves the embedding outside it open.
        {rlo + rli + pdf + "x", fsi + rlo + rli + pdf + "x" + pdi + pdf + pdi},
    };
    for (const auto& c : cases) {
        const auto out = desktop_notification({c.given, c.given, ""}, kSender, false, kPortal);
        EXPECT_EQ(out.summary, c.shown) << c.given;
        EXPECT_EQ(out.body, c.shown) << c.given;
    }
    // Cut to its limit first: the closing controls come after the "…".
    const std::string long_title = rlo + std::string(200, 'x');
    const auto cut = desktop_notification({long_title, "", ""}, kSender, false, kPortal);
    EXPECT_TRUE(cut.summary.ends_with("x\xE2\x80\xA6" + pdf + pdi));
    EXPECT_EQ(characters(cut.summary), kNotificationTitleLimit + 3);
}

TEST(DesktopNotification, TextIsCutToItsLimitWithoutSplittingACharacter) {
    std::string long_title;
    std::string long_body;
    for (int i = 0; i < 5000; ++i) {
        long_title += "\xC3\xA9";  // é
        long_body += i % 40 == 0 ? "\n" : "<";
    }
    const auto out = desktop_notification({long_title, long_body, ""}, kSender, true, kPortal);
    EXPECT_EQ(characters(out.summary), kNotificationTitleLimit);
    EXPECT_TRUE(out.summary.ends_with("\xC3\xA9\xE2\x80\xA6"));
    // The body is cut before it is escaped, so an escape is never cut in half.
    EXPECT_TRUE(out.body.ends_with("&lt;\xE2\x80\xA6"));
    EXPECT_LE(out.body.size(), kNotificationBodyLimit * 4);

    // Exactly at the limit nothing is cut.
    const std::string exact(kNotificationTitleLimit, 'x');
    EXPECT_EQ(desktop_notification({exact, "", ""}, kSender, false, kPortal).summary, exact);
}

TEST(DesktopNotification, OnlyImagesThatAreSafeToFetch) {
    const std::string big = "data:image/png;base64," + std::string(kNotificationImageLimit, 'A');
    const struct {
        std::string_view given;
        std::optional<std::string_view> fetched;
    } cases[] = {
        {"https://portal.example.com/icons/bell.png", "https://portal.example.com/icons/bell.png"},
        {"HTTPS://PORTAL.example.com:443/i.png?v=2", "https://portal.example.com/i.png?v=2"},
        {"data:image/png;base64,iVBORw0KGgo=", "data:image/png;base64,iVBORw0KGgo="},
        {"data:IMAGE/JPEG;base64,/9j/", "data:IMAGE/JPEG;base64,/9j/"},
        {"data:image/gif,GIF89a", "data:image/gif,GIF89a"},
        {"data:image/svg+xml,<svg/>", std::nullopt},
        {"data:text/html,<b>", std::nullopt},
        {"data:image/png", std::nullopt},
        {"https://tracker.example/pixel.png", std::nullopt},
        {"http://portal.example.com/i.png", std::nullopt},
        {"https://user:pw@portal.example.com/i.png", std::nullopt},
        {"file:///usr/share/icons/x.png", std::nullopt},
        {"blob:https://portal.example.com/0b5d", std::nullopt},
        {"not a url", std::nullopt},
        {big, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto out = desktop_notification({"t", "b", c.given}, kSender, false, kPortal);
        EXPECT_EQ(out.image_url, c.fetched) << c.given.substr(0, 80);
    }
}

TEST(NotificationTracker, FollowsIdsBothWays) {
    NotificationTracker tracker;
    auto plan = tracker.show(10, "");
    EXPECT_EQ(plan.replaces_id, 0u);
    EXPECT_FALSE(plan.replaced);
    EXPECT_FALSE(tracker.shown(10, 7));

    EXPECT_EQ(clicked_page(tracker, 7), 10u);
    EXPECT_EQ(clicked_page(tracker, 7), 10u);  // a click leaves it until the service closes it
    EXPECT_FALSE(tracker.clicked(8));
    EXPECT_FALSE(tracker.clicked(0));

    EXPECT_EQ(tracker.closed_by_desktop(7), 10u);
    EXPECT_EQ(tracker.closed_by_desktop(7), std::nullopt);
    EXPECT_EQ(tracker.closed_by_page(10), std::nullopt);

    // The page closes one: the desktop closes it, and its later report finds nothing to do.
    (void)tracker.show(11, "");
    EXPECT_FALSE(tracker.shown(11, 9));
    EXPECT_EQ(tracker.closed_by_page(11), 9u);
    // Until the service reports it closed, a click on it only brings the window back.
    ASSERT_TRUE(tracker.clicked(9));
    EXPECT_EQ(clicked_page(tracker, 9), std::nullopt);
    EXPECT_EQ(tracker.closed_by_desktop(9), std::nullopt);
    EXPECT_FALSE(tracker.clicked(9));
    EXPECT_EQ(tracker.size(), 0u);
}

TEST(NotificationTracker, ATagReplacesTheEarlierNotification) {
    NotificationTracker tracker;
    (void)tracker.show(1, "booking-7");
    EXPECT_FALSE(tracker.shown(1, 5));
    (void)tracker.show(2, "other");
    EXPECT_FALSE(tracker.shown(2, 6));

    auto plan = tracker.show(3, "booking-7");
    EXPECT_EQ(plan.replaces_id, 5u);
    EXPECT_EQ(plan.replaced, 1u);
    EXPECT_FALSE(tracker.shown(3, 5));  // the service keeps the id it replaced
    EXPECT_EQ(clicked_page(tracker, 5), 3u);
    EXPECT_EQ(tracker.size(), 2u);

    // A replacement before the first Notify answered: the first is closed when it does.
    (void)tracker.show(4, "fast");
    plan = tracker.show(5, "fast");
    EXPECT_EQ(plan.replaces_id, 0u);
    EXPECT_EQ(plan.replaced, 4u);
    EXPECT_FALSE(tracker.shown(5, 21));
    EXPECT_TRUE(tracker.shown(4, 20));
    EXPECT_EQ(clicked_page(tracker, 20), std::nullopt);
    EXPECT_EQ(clicked_page(tracker, 21), 5u);

    // The same notification shown again replaces itself.
    plan = tracker.show(5, "");
    EXPECT_EQ(plan.replaces_id, 21u);
    EXPECT_FALSE(plan.replaced);
    EXPECT_FALSE(tracker.shown(5, 21));
    EXPECT_EQ(tracker.size(), 3u);
}

TEST(NotificationTracker, CloseOrFailureBeforeTheServiceAnswers) {
    NotificationTracker tracker;
    (void)tracker.show(1, "");
    EXPECT_EQ(tracker.closed_by_page(1), std::nullopt);
    EXPECT_TRUE(tracker.shown(1, 3));   // closed on the desktop at once
    EXPECT_FALSE(tracker.shown(1, 3));  // and only once

    (void)tracker.show(2, "");
    tracker.failed(2);
    EXPECT_EQ(tracker.size(), 0u);
    EXPECT_FALSE(tracker.shown(2, 4));
    EXPECT_FALSE(tracker.shown(99, 4));  // an answer for nothing the tracker knows
}

TEST(NotificationTracker, StaysWithinItsLimit) {
    NotificationTracker tracker;
    for (std::uint64_t id = 1; id <= NotificationTracker::kLimit; ++id) {
        EXPECT_FALSE(tracker.show(id, "").let_go);
        EXPECT_FALSE(tracker.shown(id, static_cast<std::uint32_t>(id + 100)));
    }
    const auto plan = tracker.show(1000, "");
    EXPECT_EQ(plan.let_go, 1u);
    EXPECT_EQ(plan.close_on_desktop, 101u);
    EXPECT_EQ(tracker.size(), NotificationTracker::kLimit);
    EXPECT_EQ(clicked_page(tracker, 101), std::nullopt);
    EXPECT_TRUE(tracker.clicked(101));  // still the window's, until the service closes it
    EXPECT_EQ(clicked_page(tracker, 102), 2u);
}

TEST(NotificationTracker, EveryAnswerThatComesLateIsClosed) {
    // A page makes far more than the limit before the service answers any: whatever the
    // number, only the newest stay on the desktop once all have answered.
    NotificationTracker tracker;
    constexpr std::uint64_t kMade = 300;
    for (std::uint64_t id = 1; id <= kMade; ++id) {
        (void)tracker.show(id, "");
    }
    std::size_t closed = 0;
    for (std::uint64_t id = 1; id <= kMade; ++id) {
        closed += tracker.shown(id, static_cast<std::uint32_t>(id + 1000)) ? 1 : 0;
    }
    EXPECT_EQ(closed, kMade - NotificationTracker::kLimit);
    EXPECT_EQ(tracker.size(), NotificationTracker::kLimit);
    EXPECT_EQ(clicked_page(tracker, 1000 + kMade), kMade);
}

TEST(NotificationTracker, APageThatGoesTakesItsNotificationsAlong) {
    NotificationTracker tracker;
    (void)tracker.show(1, "");
    EXPECT_FALSE(tracker.shown(1, 11));
    (void)tracker.show(2, "tag");
    EXPECT_FALSE(tracker.shown(2, 12));
    (void)tracker.show(3, "");  // Notify still under way

    EXPECT_EQ(tracker.page_gone(), (std::vector<std::uint32_t>{11, 12}));
    EXPECT_EQ(tracker.size(), 0u);
    EXPECT_TRUE(tracker.shown(3, 13));  // closed as soon as it is known
    // A click that still comes only brings the window back: no page hears it.
    for (std::uint32_t desktop_id : {11u, 12u, 13u}) {
        const auto click = tracker.clicked(desktop_id);
        ASSERT_TRUE(click) << desktop_id;
        EXPECT_FALSE(click->page_id) << desktop_id;
    }
    // Once the service closed it, it is nothing of the window's.
    EXPECT_EQ(tracker.closed_by_desktop(11), std::nullopt);
    EXPECT_FALSE(tracker.clicked(11));
    EXPECT_TRUE(tracker.page_gone().empty());

    // The next page's notifications are followed as before; a tag of the last page's is no
    // longer there to replace.
    const auto plan = tracker.show(4, "tag");
    EXPECT_EQ(plan.replaces_id, 0u);
    EXPECT_FALSE(tracker.shown(4, 14));
    EXPECT_EQ(clicked_page(tracker, 14), 4u);
}

TEST(NotificationRate, AFloodIsDroppedAndToldOncePerRun) {
    using Answer = NotificationRate::Answer;
    using namespace std::chrono_literals;
    NotificationRate rate;
    const auto start = NotificationRate::Clock::time_point{} + 1h;
    const struct {
        std::chrono::milliseconds at;
        Answer answer;
    } steps[] = {
        {0ms, Answer::show},
        {1ms, Answer::show},
        {2ms, Answer::show},
        {3ms, Answer::show},
        {4ms, Answer::show},
        {5ms, Answer::show},
        {6ms, Answer::show},
        {7ms, Answer::show},
        {8ms, Answer::show},
        {9ms, Answer::show},
        {10ms, Answer::drop_and_tell},
        {11ms, Answer::drop},
        {59999ms, Answer::drop},
        // A minute after the first, its place is free: one more, and the next drop starts a new
        // run.
        {60000ms, Answer::show},
        {60000ms, Answer::drop_and_tell},
        {60000ms, Answer::drop},
        // Long after: as many as at the start.
        {200000ms, Answer::show},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(rate.take(start + step.at), step.answer) << step.at.count();
    }
    for (int i = 1; i < static_cast<int>(NotificationRate::kMost); ++i) {
        EXPECT_EQ(rate.take(start + 200000ms), Answer::show) << i;
    }
    EXPECT_EQ(rate.take(start + 200000ms), Answer::drop_and_tell);
}

}  // namespace
}  // namespace keluna::shell::features
