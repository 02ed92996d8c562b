// What a page's notification becomes on the desktop's notification service
// (org.freedesktop.Notifications): bounded text, the application's name and icon, the page's
// image where it may be had safely, and the page's notifications followed by their ids both
// ways, so that a tag replaces, a close on either side closes the other and a click reaches
// the page. No engine or D-Bus types.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keluna::shell::features {

// Longest title and body, in characters, the "…" that ends a cut included. A notification is
// a glance, not a page: the desktop shows a line of title and a few lines of body, and the
// service need not hold more.
inline constexpr std::size_t kNotificationTitleLimit = 120;
inline constexpr std::size_t kNotificationBodyLimit = 800;
// Longest page image passed on: a data: URL of at most this many bytes.
inline constexpr std::size_t kNotificationImageLimit = 256 * 1024;

// A notification as the page made it.
struct PageNotification {
    std::string_view title;
    std::string_view body;
    std::string_view image_url;  // the page's "icon" option, absolute, or empty
};

// Who shows the notification: the application's name, icon and desktop entry.
struct NotificationSender {
    std::string_view product_name;    // "KELUNA"
    std::string_view application_id;  // names the desktop entry and the icon
};

// The arguments of Notify, less replaces_id (NotificationTracker) and the timeout (-1, the
// service's own).
struct DesktopNotification {
    std::string app_name;
    std::string app_icon;
    std::string summary;
    std::string body;
    std::string desktop_entry;  // the "desktop-entry" hint
    // The page's image to fetch through the engine (the portal's cookies and rules) and pass
    // as the "image-data" hint; nullopt for none.
    std::optional<std::string> image_url;
};

// The notification for the desktop: the page's text, shown as plain text. The title becomes
// one line; the body keeps its line breaks; both end at a NUL (as the engine hands them over),
// lose other control characters and ill-formed UTF-8, and are cut to their limits; the
// direction controls they hold (embeddings, overrides, isolates) are closed within them and the
// text isolated, so that neither can turn the text around them. Where the service reads markup
// ("body-markup" among its capabilities), both are escaped as HTML text is, so that a page's
// text can never become a link, an image or a style on the desktop.
[[nodiscard]] DesktopNotification desktop_notification(const PageNotification& page,
                                                       const NotificationSender& sender,
                                                       bool body_markup,
                                                       std::string_view portal_origin);

// The page's image, if it may be fetched: a data: URL of an image in PNG, JPEG or GIF (within
// kNotificationImageLimit), or an http(s) URL of the portal's own origin. Anything else is
// left out: an image of another site would tell that site when a notification was shown.
[[nodiscard]] std::optional<std::string> notification_image_source(std::string_view image_url,
                                                                   std::string_view portal_origin);

// How often a page may show a notification: a page that shows them in a loop would cover the
// desktop and keep the service busy. Past the bound, notifications are dropped (the page's
// hears "error"), and the first of a run of drops is told.
class NotificationRate {
public:
    using Clock = std::chrono::steady_clock;
    // At most this many Notify calls (new notifications and replacements) in any window.
    static constexpr std::size_t kMost = 10;
    static constexpr std::chrono::seconds kWindow{60};

    enum class Answer {
        show,
        drop_and_tell,  // the first of a run of drops
        drop,
    };
    Answer take(Clock::time_point now);

private:
    std::deque<Clock::time_point> shown_;  // within the window, oldest first
    bool dropping_ = false;
};

// The page's notifications and the service's ids for them. Page ids are the engine's; desktop
// ids are what Notify answers (never 0).
class NotificationTracker {
public:
    // How many of the page's notifications are on the desktop at once; past that the oldest is
    // let go (see ShowPlan::let_go). A reminder or two at a time is what a portal needs.
    static constexpr std::size_t kLimit = 10;
    // How many desktop ids of notifications whose page went are kept for their clicks.
    static constexpr std::size_t kGoneLimit = 64;

    struct ShowPlan {
        std::uint32_t replaces_id = 0;  // Notify's replaces_id: 0, or the same tag's
        // The page notification of the same tag that this one replaces: let go of it without
        // a close event, as a replacement has none.
        std::optional<std::uint64_t> replaced;
        // The oldest page notification, let go to stay within kLimit: close it in the page,
        // and on the desktop if close_on_desktop is not 0.
        std::optional<std::uint64_t> let_go;
        std::uint32_t close_on_desktop = 0;
    };

    // A page shows a notification; `tag` may be empty (no tag). Call Notify as planned.
    ShowPlan show(std::uint64_t page_id, std::string_view tag);
    // Notify answered. True when the page closed it or it was replaced meanwhile: then close
    // `desktop_id` on the desktop at once.
    [[nodiscard]] bool shown(std::uint64_t page_id, std::uint32_t desktop_id);
    // Notify failed (no service on the bus): the page's notification is let go.
    void failed(std::uint64_t page_id);

    // The page closed its notification: the desktop id to close, if it has one yet.
    [[nodiscard]] std::optional<std::uint32_t> closed_by_page(std::uint64_t page_id);

    // Whom the person's click on a notification ("default" action) is for.
    struct Click {
        // The page notification to tell; none when it is no longer followed (its page is
        // gone, the page closed it, or it was let go for a newer one) while the desktop still
        // shows it, and then the click only brings the window back.
        std::optional<std::uint64_t> page_id;
    };
    // nullopt for a notification that is not the window's. A clicked one stays followed until
    // the service reports it closed.
    [[nodiscard]] std::optional<Click> clicked(std::uint32_t desktop_id) const;
    // The service closed it (expired, dismissed, or after CloseNotification): the page
    // notification to close, if it is still followed.
    [[nodiscard]] std::optional<std::uint64_t> closed_by_desktop(std::uint32_t desktop_id);

    // The page's document went (another page, or the web process ended): every notification is
    // let go. Gives the desktop ids to close; those whose Notify has not answered are closed
    // when it does (shown() says so).
    [[nodiscard]] std::vector<std::uint32_t> page_gone();

    [[nodiscard]] std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::uint64_t page_id;
        std::string tag;
        std::uint32_t desktop_id;  // 0 while Notify has not answered
    };
    // Lets go of an entry that leaves entries_.
    void abandon(const Entry& entry);
    void remember_gone(std::uint32_t desktop_id);

    std::deque<Entry> entries_;  // oldest first
    // Notify calls under way whose page notification is no longer followed: each is closed on
    // the desktop when its answer comes. Never cut short (an answer it forgot would leave its
    // notification on the desktop); the calls under way are few, as NotificationRate bounds
    // them and each ends within the call's timeout.
    std::vector<std::uint64_t> abandoned_;
    // Desktop ids of notifications no longer followed, newest last, for a click that still
    // comes before the service reports them closed.
    std::deque<std::uint32_t> gone_;
};

}  // namespace keluna::shell::features
