// Downloads: only what the user asked the portal for reaches the download folder.
//
// The engine's own handling saves every download without asking, under the name the server
// suggests, and removes the destination when a download fails, an existing file of the same
// name included. Here a download must come from the portal (its URL's origin and that of the
// page in the window) and from a click of the user or a response of the portal's top-level
// page whose load the user started on a portal page and that stayed on the portal; everything
// else is cancelled before any byte is written, with one line on standard error. Data goes to a
// private folder inside the download folder and is renamed to a free name only when complete,
// so that no existing file is ever touched and a failed, cut-off or cancelled download leaves
// nothing.
#include "shell/gtk/features/downloads.hpp"

#include <chrono>
#include <string>

#include "shell/features/download_check.hpp"
#include "shell/features/download_name.hpp"
#include "shell/gtk/features/download_files.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/glib/signal.hpp"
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

const char* header(SoupMessageHeaders* headers, const char* name) {
    return headers != nullptr ? soup_message_headers_get_one(headers, name) : nullptr;
}

// Whether the data of a finished download is all the server announced: the engine calls a
// download finished when its connection ends, also when the server hung up half-way.
features::DownloadEnd judge(WebKitDownload* download) {
    WebKitURIResponse* response = webkit_download_get_response(download);
    SoupMessageHeaders* headers =
        response != nullptr ? webkit_uri_response_get_http_headers(response) : nullptr;
    const char* length = header(headers, "Content-Length");
    const char* encoding = header(headers, "Content-Encoding");
    return features::judge_download(
        length != nullptr ? std::optional<std::string_view>(length) : std::nullopt,
        encoding != nullptr ? encoding : "", webkit_download_get_received_data_length(download));
}

std::string_view why_not_whole(features::DownloadEnd end) {
    switch (end) {
        case features::DownloadEnd::cut_off:
            return "the connection ended before all of it arrived";
        case features::DownloadEnd::longer:
            return "more arrived than the server announced";
        case features::DownloadEnd::whole:
            break;
    }
    return "";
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
        // The window went while the download ran: nothing would ever move its data into place.
        if (!ended_) {
            webkit_download_cancel(download_.get());
        }
        work_.remove();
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
        work_ = std::move(work.value());
        const std::string partial = work_.path() + "/partial";
        webkit_download_set_allow_overwrite(download_.get(), FALSE);
        webkit_download_set_destination(download_.get(), partial.c_str());
        row_ = notices_.add(name_);
        return true;
    }

    void finish() {
        if (ended_ || work_.path().empty()) {
            return;
        }
        if (const auto end = judge(download_.get()); end != features::DownloadEnd::whole) {
            report("could not save " + name_ + ": " + std::string(why_not_whole(end)));
            fail();
            return;
        }
        auto saved = save_under_free_name(work_.path() + "/partial", folder_, name_);
        if (!saved) {
            report("could not save " + name_ + ": " + saved.error().message);
            fail();
            return;
        }
        end();
        notices_.saved(row_, saved->name, saved->path);
    }

    void fail() {
        end();
        notices_.failed(row_);
    }

    // The work folder goes at once; the job itself when the feature next looks.
    void end() {
        ended_ = true;
        work_.remove();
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
    system::DownloadWorkFolder work_;  // private, inside `folder_`; holds the partial data
    std::string name_;                 // the safe name, before numbering
    DownloadNotices::RowId row_ = 0;
    bool ended_ = false;
    Connections connections_;
};

Downloads::Downloads(WindowParts& parts, const features::NavigationFacts& navigation,
                     mode_t user_umask)
    : parts_(parts), navigation_(navigation), notices_(parts.overlay, user_umask) {}

Downloads::~Downloads() = default;

void Downloads::note_navigation(WebKitNavigationAction* action) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr) {
        return;
    }
    intents_.note_navigation(uri, webkit_navigation_action_is_user_gesture(action) != FALSE, now());
}

void Downloads::save_for_user(const std::string& uri) {
    // Not the engine's own download of the address, which follows redirects where no rule of
    // the window sees them: the load goes through the window's decisions like a click's.
    intents_.note_save_request(uri, now());
}

bool Downloads::decide_response(WebKitPolicyDecision* decision) {
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
    const char* disposition =
        header(webkit_uri_response_get_http_headers(response), "Content-Disposition");
    const bool main_frame =
        webkit_response_policy_decision_is_main_frame_main_resource(response_decision) != FALSE;
    const features::NavigationFacts::Load& load = navigation_.main_load();
    // The answer to a load the user chose to save is saved, whatever it is.
    const auto route =
        main_frame && intents_.take_save_request(load.first_address, now())
            ? features::ResponseRoute::download
            : features::route_response(disposition != nullptr
                                           ? std::optional<std::string_view>(disposition)
                                           : std::nullopt,
                                       main_frame);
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
    // The file answers the top-level page's load: what the engine knows of who started that
    // load and where it went decides, never the address the view shows.
    const auto why = features::attachment_refusal(
        {load.started_by == LoadStarter::user, load.starter_origin, load.origins},
        parts_.home_origin);
    if (why) {
        report("refusing the download of " + for_message(uri) + ": " + *why);
        webkit_policy_decision_ignore(decision);
        return true;
    }
    // The download vouches for itself when it starts, by the response's own URL.
    if (uri != nullptr) {
        intents_.note_admitted_file(uri, now());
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
