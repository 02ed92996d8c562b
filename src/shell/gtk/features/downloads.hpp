// Downloads of the window's web view: only those the user asked the portal for are saved
// (shell/features/download_policy.hpp decides), into a private work folder and then under a
// free name (download_files.hpp), with a notice in the window (download_list.hpp).
#pragma once

#include <webkit/webkit.h>

#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "shell/features/download_policy.hpp"
#include "shell/gtk/features/download_list.hpp"

namespace keluna::shell::gtk {

struct WindowParts;

class Downloads {
public:
    // Files it saved open with the user's umask.
    Downloads(WindowParts& parts, mode_t user_umask);
    ~Downloads();
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

    // A navigation action of the web view, which the download policy hears before the routing
    // decides on it: what the user asked the window to load.
    void note_navigation(WebKitNavigationAction* action);
    // Downloads `uri` as the user's click on a link to it would (the page's context menu).
    void download_for_user(const std::string& uri);
    // A response the web view is about to show: true when it is a file, which this feature
    // then turns into a download or refuses.
    bool decide_response(WebKitPolicyDecision* decision);
    // A download this window's web view started: refused, or saved.
    void start(WebKitDownload* download);

    // Cancels a download before the engine writes any of it, with one line saying why.
    static void refuse(WebKitDownload* download, std::string_view why);

    // The window's entry of this session's downloads.
    [[nodiscard]] DownloadNotices& notices() { return notices_; }

private:
    class Job;
    void forget_finished();

    WindowParts& parts_;
    features::DownloadIntents intents_;
    DownloadNotices notices_;
    std::list<std::unique_ptr<Job>> jobs_;
};

}  // namespace keluna::shell::gtk
