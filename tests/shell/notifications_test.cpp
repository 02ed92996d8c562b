// A page's notifications on the desktop: their text and image, and their ids both ways.
#include <gtest/gtest.h>

#include <string>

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
        {"<b>Title</b>", "<a href=\"https://evil.example\">pay</a> & go", true, "<b>Title</b>",
         "&lt;a href=&quot;https://evil.example&quot;&gt;pay&lt;/a&gt; &amp; go"},
        {"Plain", "<b>kept as written</b>", false, "Plain", "<b>kept as written</b>"},
        {"", "", true, "", ""},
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

    EXPECT_EQ(tracker.clicked(7), 10u);
    EXPECT_EQ(tracker.clicked(7), 10u);  // a click leaves it until the service closes it
    EXPECT_EQ(tracker.clicked(8), std::nullopt);
    EXPECT_EQ(tracker.clicked(0), std::nullopt);

    EXPECT_EQ(tracker.closed_by_desktop(7), 10u);
    EXPECT_EQ(tracker.closed_by_desktop(7), std::nullopt);
    EXPECT_EQ(tracker.closed_by_page(10), std::nullopt);

    // The page closes one: the desktop closes it, and its later report finds nothing to do.
    (void)tracker.show(11, "");
    EXPECT_FALSE(tracker.shown(11, 9));
    EXPECT_EQ(tracker.closed_by_page(11), 9u);
    EXPECT_EQ(tracker.closed_by_desktop(9), std::nullopt);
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
    EXPECT_EQ(tracker.clicked(5), 3u);
    EXPECT_EQ(tracker.size(), 2u);

    // A replacement before the first Notify answered: the first is closed when it does.
    (void)tracker.show(4, "fast");
    plan = tracker.show(5, "fast");
    EXPECT_EQ(plan.replaces_id, 0u);
    EXPECT_EQ(plan.replaced, 4u);
    EXPECT_FALSE(tracker.shown(5, 21));
    EXPECT_TRUE(tracker.shown(4, 20));
    EXPECT_EQ(tracker.clicked(20), std::nullopt);
    EXPECT_EQ(tracker.clicked(21), 5u);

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
    EXPECT_EQ(tracker.clicked(101), std::nullopt);
    EXPECT_EQ(tracker.clicked(102), 2u);
}

}  // namespace
}  // namespace keluna::shell::features
