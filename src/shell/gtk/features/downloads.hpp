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
#include "shell/features/navigation_facts.hpp"
#include "shell/gtk/features/download_list.hpp"
#include "shell/gtk/window_parts.hpp"

namespace keluna::shell::gtk {

class Downloads final : public DownloadDecisions, public DownloadRequests {
public:
    // A file that answers the top-level page's load is judged by who started that load and
    // where it went, as `navigation` knows them. Files it saved open with the user's umask.
    Downloads(WindowParts& parts, const features::NavigationFacts& navigation, mode_t user_umask);
    ~Downloads();
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

    // DownloadDecisions
    void note_navigation(WebKitNavigationAction* action) override;
    bool decide_response(WebKitPolicyDecision* decision) override;
    // DownloadRequests
    void save_for_user(const std::string& uri) override;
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
    const features::NavigationFacts& navigation_;
    features::DownloadIntents intents_;
    DownloadNotices notices_;
    std::list<std::unique_ptr<Job>> jobs_;
};

}  // namespace keluna::shell::gtk
