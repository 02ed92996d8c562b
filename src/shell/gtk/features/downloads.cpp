// Downloads: only what the user asked the portal for reaches the download folder.
//
// The engine's own handling saves every download without asking, under the name the server
// suggests, and removes the destination when a download fails, an existing file of the same
// name included. Here a download must come from the portal (its URL's origin and that of the
// page in the window) and from a click of the user or a response of the portal's top-level
// page that the user navigated to; everything else is cancelled before any byte is written,
// with one line on standard error. Data goes to a private folder inside the download folder
// and is renamed to a free name only when complete, so that no existing file is ever touched
// and a failed or cancelled download leaves nothing.
#include "shell/gtk/features/downloads.hpp"

#include <chrono>
#include <string>

#include "shell/features/download_name.hpp"
#include "shell/gtk/features/download_files.hpp"
#include "shell/gtk/guard.hpp"
#include "shell/gtk/signal.hpp"
#include "shell/gtk/window.hpp"
#include "shell/text/message_text.hpp"
#include "shell/text/output.hpp"

namespace keluna::shell::gtk {
namespace {

void report(std::string_view text) {
    text::write_line(stderr, text);
}

std::string for_message(const char* uri) {
    auto parsed = url::parse(uri != nullptr ? uri : "");
    return parsed ? text::url_for_message(*parsed)
                  : text::text_for_message(uri != nullptr ? uri : "");
}

// Should the engine still ask where to save a refused download, the answer is nowhere: its
// own answer would be the download folder, under the suggested name.
gboolean on_refused_destination(WebKitDownload* download, gchar*, gpointer) {
    webkit_download_cancel(download);
    return TRUE;
}

auto now() {
    return features::DownloadIntents::Clock::now();
}

}  // namespace

// One download that may go on: its files and its row in the window's notices.
class Downloads::Job {
public:
    Job(WebKitDownload* download, DownloadNotices& notices)
        : download_(ref_object(download)), notices_(notices), folder_(download_folder()) {
        connections_.connect(download, "decide-destination",
                             G_CALLBACK(&Job::on_decide_destination), this);
        connections_.connect(download, "notify::estimated-progress", G_CALLBACK(&Job::on_progress),
                             this);
        connections_.connect(download, "failed", G_CALLBACK(&Job::on_failed), this);
        connections_.connect(download, "finished", G_CALLBACK(&Job::on_finished), this);
    }
    ~Job() {
        connections_.disconnect_all();
        if (!work_folder_.empty()) {
            remove_work_folder(work_folder_);
        }
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    [[nodiscard]] bool ended() const { return ended_; }

private:
    bool decide_destination(const char* suggested) {
        name_ = features::safe_download_name(suggested != nullptr ? suggested : "");
        auto work = make_work_folder(folder_);
        if (!work) {
            report("could not save " + name_ + ": " + work.error().message);
            fail();
            webkit_download_cancel(download_.get());
            return true;
        }
        work_folder_ = std::move(work.value());
        const std::string partial = work_folder_ + "/partial";
        webkit_download_set_allow_overwrite(download_.get(), FALSE);
        webkit_download_set_destination(download_.get(), partial.c_str());
        row_ = notices_.add(name_);
        return true;
    }

    void finish() {
        if (ended_ || work_folder_.empty()) {
            return;
        }
        auto saved = save_under_free_name(work_folder_ + "/partial", folder_, name_);
        if (!saved) {
            report("could not save " + name_ + ": " + saved.error().message);
            fail();
            return;
        }
        end();
        notices_.saved(row_, saved->name, saved->path, folder_);
    }

    void fail() {
        end();
        notices_.failed(row_, name_);
    }

    // The work folder goes at once; the job itself when the feature next looks.
    void end() {
        ended_ = true;
        if (!work_folder_.empty()) {
            remove_work_folder(std::exchange(work_folder_, std::string()));
        }
    }

    static gboolean on_decide_destination(WebKitDownload*, gchar* suggested, gpointer self) {
        return guarded("choosing a download's destination", TRUE, [&] {
            return static_cast<Job*>(self)->decide_destination(suggested) ? TRUE : FALSE;
        });
    }
    static void on_progress(WebKitDownload* download, GParamSpec*, gpointer self) {
        guarded("showing a download's progress", [&] {
            auto* job = static_cast<Job*>(self);
            job->notices_.progress(job->row_, webkit_download_get_estimated_progress(download));
        });
    }
    static void on_failed(WebKitDownload*, GError*, gpointer self) {
        guarded("ending a failed download", [&] {
            auto* job = static_cast<Job*>(self);
            if (!job->ended_) {
                job->fail();
            }
        });
    }
    static void on_finished(WebKitDownload*, gpointer self) {
        guarded("saving a download", [&] { static_cast<Job*>(self)->finish(); });
    }

    GObjectPtr<WebKitDownload> download_;
    DownloadNotices& notices_;
    std::string folder_;
    std::string work_folder_;  // private, inside `folder_`; holds the partial data
    std::string name_;         // the safe name, before numbering
    DownloadNotices::RowId row_ = 0;
    bool ended_ = false;
    Connections connections_;
};

Downloads::Downloads(WindowParts& parts) : parts_(parts), notices_(parts.overlay) {}

Downloads::~Downloads() = default;

void Downloads::note_navigation(WebKitNavigationAction* action) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr) {
        return;
    }
    const char* shown = webkit_web_view_get_uri(parts_.view);
    intents_.note_navigation(uri, webkit_navigation_action_is_user_gesture(action) != FALSE,
                             webkit_navigation_action_is_redirect(action) != FALSE,
                             shown != nullptr ? shown : "", now());
}

bool Downloads::decide_response(WebKitPolicyDecision* decision) {
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* disposition =
        headers != nullptr ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    const auto route = features::route_response(
        disposition != nullptr ? std::optional<std::string_view>(disposition) : std::nullopt,
        webkit_response_policy_decision_is_main_frame_main_resource(response_decision) != FALSE);
    const char* uri = webkit_uri_response_get_uri(response);
    switch (route) {
        case features::ResponseRoute::show:
            return false;
        case features::ResponseRoute::refuse:
            report("refusing the download of " + for_message(uri) + ": it comes from a frame");
            webkit_policy_decision_ignore(decision);
            return true;
        case features::ResponseRoute::download:
            break;
    }
    // A navigation that the user started and that the portal answered with a file: the
    // download vouches for itself when it starts, by the response's own URL.
    const char* requested =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response_decision));
    if (requested != nullptr && uri != nullptr) {
        intents_.note_download_response(requested, uri, now());
    }
    webkit_policy_decision_download(decision);
    return true;
}

void Downloads::start(WebKitDownload* download) {
    forget_finished();
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    const char* page = webkit_web_view_get_uri(parts_.view);
    const auto why = features::download_refusal(
        {uri != nullptr ? uri : "", parts_.home_origin, page != nullptr ? page : ""}, intents_,
        now());
    if (why) {
        refuse(download, *why);
        return;
    }
    jobs_.push_back(std::make_unique<Job>(download, notices_));
}

void Downloads::forget_finished() {
    jobs_.remove_if([](const auto& job) { return job->ended(); });
}

void Downloads::refuse(WebKitDownload* download, std::string_view why) {
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    report("refusing the download of " + for_message(uri) + ": " + std::string(why));
    // Stateless: it reaches nothing of the window, so it may outlive it.
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_refused_destination), nullptr);
    webkit_download_cancel(download);
}

}  // namespace keluna::shell::gtk
