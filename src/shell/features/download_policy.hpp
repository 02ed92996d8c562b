// Which downloads the user asked for. The engine saves whatever a page or its server starts
// (a response marked as an attachment, a link with a download attribute, a script's blob), so
// the window keeps a short memory of what the user asked it to load and lets a download start
// only when it comes from the portal, the window shows the portal, and a navigation of the
// user asked for it.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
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

    // A navigation in the window. It is remembered when the user asked for it (a click or a
    // key), or when it is a redirect of a load the user asked for: `from` is that load's
    // address, which the web view shows while the load is provisional.
    void note_navigation(std::string_view uri, bool user_gesture, bool redirect,
                         std::string_view from, Clock::time_point now);

    // A response of the top-level page that becomes a download: when the user asked for its
    // request, the response's own address vouches for the download too (the engine names a
    // download by where its data came from).
    void note_download_response(std::string_view requested, std::string_view response,
                                Clock::time_point now);

    // Whether the user asked for `uri` within the lifetime; the intent is used up.
    bool take(std::string_view uri, Clock::time_point now);

private:
    [[nodiscard]] bool asked_for(std::string_view uri, Clock::time_point now) const;
    void remember(std::string_view uri, Clock::time_point now);

    struct Intent {
        std::string uri;
        Clock::time_point when;
    };
    std::vector<Intent> intents_;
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
