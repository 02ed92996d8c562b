// Which downloads the user asked for. The engine saves whatever a page or its server starts
// (a response marked as an attachment, a link with a download attribute, a script's blob), so
// the window keeps a short memory of what the user asked it to load and lets a download start
// only when it comes from the portal, the window shows the portal, and a navigation of the
// user asked for it. A file that answers the top-level page's load is let through only when
// the whole load was the portal's: the user started it on a portal page and it never left the
// portal's origin on the way.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace keluna::shell::features {

// How long a navigation the user asked for vouches for the download it leads to. The click,
// the server's redirects and its answer with a file come within moments of each other; a
// download that starts later was started by something else (a page's timer, say).
inline constexpr std::chrono::seconds kDownloadIntentLifetime{10};
// The most navigations remembered at a time: a page that navigates in a loop cannot grow the
// memory, and the user's own clicks are never that many within the lifetime.
inline constexpr std::size_t kMostDownloadIntents = 16;

class DownloadIntents {
public:
    using Clock = std::chrono::steady_clock;

    // A navigation in the window: remembered when the user asked for it (a click or a key).
    void note_navigation(std::string_view uri, bool user_gesture, Clock::time_point now);

    // A file that answers the top-level page's load and that attachment_refusal let through:
    // its address vouches for the download it becomes (the engine names a download by where
    // its data came from).
    void note_admitted_file(std::string_view uri, Clock::time_point now);

    // Whether the user asked for `uri` within the lifetime; the intent is used up.
    bool take(std::string_view uri, Clock::time_point now);

    // The user chose to save what `uri` answers, in the shell's own controls (the context
    // menu's "Download Linked File"). The shell loads it for the user in the top-level page, as
    // the click on the link would, so that the rules for a file of a click hold (a load that
    // passes through another origin is refused); its answer becomes a download, whatever it is.
    void note_save_request(std::string_view uri, Clock::time_point now);
    // Whether the top-level page's load that started at `first_address` is one the user chose to
    // save, within the lifetime; the request is used up.
    bool take_save_request(std::string_view first_address, Clock::time_point now);

private:
    struct Intent {
        std::string uri;
        Clock::time_point when;
    };
    static void remember(std::vector<Intent>& intents, std::string_view uri, Clock::time_point now);
    static bool take(std::vector<Intent>& intents, std::string_view uri, Clock::time_point now);

    std::vector<Intent> intents_;
    std::vector<Intent> save_requests_;
};

// A download the engine is about to start in a window.
struct DownloadStart {
    std::string_view uri;          // where its data comes from
    std::string_view home_origin;  // the portal's origin
    std::string_view page_uri;     // the page the window shows
};

// Nothing when the download may go on; otherwise why it is refused, for the one line that
// says so. Uses up the intent that allows it.
[[nodiscard]] std::optional<std::string> download_refusal(const DownloadStart& start,
                                                          DownloadIntents& intents,
                                                          DownloadIntents::Clock::time_point now);

// The top-level page's load that a file answers.
struct MainLoad {
    bool started_by_user = false;
    // The origin of the page on which the user started it; empty when the engine does not say
    // (a page that sends no Referer).
    std::string_view starter_origin;
    // Its first address's origin, then each redirect's.
    std::span<const std::string> origins;
};

// Nothing when a file of the top-level page may become a download; otherwise why it is
// refused. A frame of another origin can send the top-level page to a portal address (a link
// with target "_top"), and a portal link can bounce through another origin's redirect back to
// the portal: either way the portal would serve a file that another site chose, so only a
// load that the user started on a portal page and that stayed on the portal's origin counts.
[[nodiscard]] std::optional<std::string> attachment_refusal(const MainLoad& load,
                                                            std::string_view home_origin);

// What becomes of a response the engine is about to show.
enum class ResponseRoute {
    show,      // not a file: the engine shows it
    download,  // a file of the top-level page: a download, judged when it starts
    refuse,    // a file a frame asked for: never saved
};

// `content_disposition` is the response's header, when it has one.
[[nodiscard]] ResponseRoute route_response(std::optional<std::string_view> content_disposition,
                                           bool main_frame_main_resource);

}  // namespace keluna::shell::features
