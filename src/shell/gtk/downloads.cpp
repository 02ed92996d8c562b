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
#include <fcntl.h>
#include <glib/gstdio.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/features/download_name.hpp"
#include "shell/gtk/guard.hpp"
#include "shell/gtk/internal.hpp"
#include "shell/text/message_text.hpp"
#include "shell/text/output.hpp"

namespace keluna::shell::gtk {
namespace {

constexpr char kStateKey[] = "keluna-download";
constexpr char kSessionConnectedKey[] = "keluna-downloads-connected";
// How long a click of the user vouches for the download it starts.
constexpr auto kIntentLifetime = std::chrono::seconds(10);
// Numbered names tried after the suggested one before the download gives up.
constexpr unsigned kMostNumberedNames = 999;

void report(std::string_view text) {
    text::write_line(stderr, text);
}

std::string for_message(const char* uri) {
    auto parsed = url::parse(uri != nullptr ? uri : "");
    return parsed ? text::url_for_message(*parsed)
                  : text::text_for_message(uri != nullptr ? uri : "");
}

// The download folder: the user's configured one, else ~/Downloads.
std::string download_folder() {
    const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (configured != nullptr && *configured != '\0') {
        return configured;
    }
    g_autofree char* fallback = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
    return fallback;
}

// One download's files and its row in the window's notice.
struct DownloadState {
    std::weak_ptr<WindowRecord> record;
    std::string folder;
    std::string work_folder;  // private, inside `folder`; holds the partial data
    std::string name;         // the safe name, before numbering
    std::string saved_path;
    bool failed = false;
    GtkWidget* row = nullptr;  // weak
    GtkWidget* label = nullptr;
    GtkWidget* progress = nullptr;

    ~DownloadState() {
        remove_work_folder();
        if (row != nullptr) {
            g_object_remove_weak_pointer(G_OBJECT(row), reinterpret_cast<gpointer*>(&row));
        }
    }

    void remove_work_folder() {
        if (work_folder.empty()) {
            return;
        }
        // Only what the engine wrote for this download is in it.
        if (GDir* dir = g_dir_open(work_folder.c_str(), 0, nullptr)) {
            while (const char* entry = g_dir_read_name(dir)) {
                g_autofree char* path = g_build_filename(work_folder.c_str(), entry, nullptr);
                g_unlink(path);
            }
            g_dir_close(dir);
        }
        g_rmdir(work_folder.c_str());
        work_folder.clear();
    }
};

DownloadState* state_of(WebKitDownload* download) {
    return static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), kStateKey));
}

std::shared_ptr<WindowRecord> record_of(ShellApp& app, WebKitWebView* view) {
    for (const auto& record : app.window_records()) {
        if (record->view.get() == view) {
            return record;
        }
    }
    return nullptr;
}

// Moves `from` to `to` unless `to` exists; never replaces.
bool move_without_replacing(const std::string& from, const std::string& to, int& error) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    error = errno;
    if (error != EINVAL && error != ENOSYS) {
        return false;
    }
    // File systems without the flag: a hard link fails on an existing name just the same.
    if (link(from.c_str(), to.c_str()) != 0) {
        error = errno;
        return false;
    }
    g_unlink(from.c_str());
    return true;
}

// --- The notice -----------------------------------------------------------------------------

// What the buttons of a saved download's notice act on; owned by the notice's row, so that
// the buttons work as long as they are shown, after the download itself has gone.
struct SavedFile {
    std::string path;
    std::string folder;
};

void on_open_clicked(GtkButton*, gpointer file_pointer) {
    guarded("opening a download", [&] {
        auto* file = static_cast<SavedFile*>(file_pointer);
        g_autofree char* uri = g_filename_to_uri(file->path.c_str(), nullptr, nullptr);
        if (uri != nullptr) {
            g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, nullptr, nullptr);
        }
    });
}

void on_show_in_folder_reply(GObject* bus, GAsyncResult* result, gpointer folder_uri) {
    g_autofree char* uri = static_cast<char*>(folder_uri);
    guarded("showing a download in its folder", [&] {
        g_autoptr(GError) error = nullptr;
        g_autoptr(GVariant) reply =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        if (reply == nullptr) {
            // No file manager on the bus: the folder itself goes to its default handler.
            g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, nullptr, nullptr);
        }
    });
}

void on_show_in_folder_clicked(GtkButton*, gpointer file_pointer) {
    guarded("showing a download in its folder", [&] {
        auto* file = static_cast<SavedFile*>(file_pointer);
        g_autofree char* file_uri = g_filename_to_uri(file->path.c_str(), nullptr, nullptr);
        g_autofree char* folder_uri = g_filename_to_uri(file->folder.c_str(), nullptr, nullptr);
        if (file_uri == nullptr || folder_uri == nullptr) {
            return;
        }
        g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (bus == nullptr) {
            g_app_info_launch_default_for_uri_async(folder_uri, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        const char* items[] = {file_uri, nullptr};
        g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                               "org.freedesktop.FileManager1", "ShowItems",
                               g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                               5000, nullptr, on_show_in_folder_reply,
                               g_steal_pointer(&folder_uri));
    });
}

void on_close_clicked(GtkButton*, gpointer row) {
    guarded("closing a download notice", [&] {
        if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(row))) {
            gtk_box_remove(GTK_BOX(parent), GTK_WIDGET(row));
        }
    });
}

// The window's column of download notices, in the overlay's lower right corner.
GtkWidget* notice_column(WindowRecord& record) {
    constexpr char kColumnKey[] = "keluna-download-notices";
    if (auto* column =
            static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(record.overlay), kColumnKey))) {
        return column;
    }
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_widget_set_halign(column, GTK_ALIGN_END);
    gtk_widget_set_valign(column, GTK_ALIGN_END);
    gtk_widget_set_margin_end(column, 12);
    gtk_widget_set_margin_bottom(column, 12);
    gtk_overlay_add_overlay(record.overlay, column);
    g_object_set_data(G_OBJECT(record.overlay), kColumnKey, column);
    return column;
}

void add_notice(WindowRecord& record, DownloadState& state) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_widget_add_css_class(row, "osd");
    gtk_widget_add_css_class(row, "toolbar");
    gtk_widget_set_size_request(row, 320, -1);
    GtkWidget* top = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    state.label = gtk_label_new(("Downloading \u201C" + state.name + "\u201D").c_str());
    gtk_label_set_ellipsize(GTK_LABEL(state.label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_widget_set_hexpand(state.label, TRUE);
    gtk_label_set_xalign(GTK_LABEL(state.label), 0);
    GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic");
    gtk_widget_set_tooltip_text(close, "Close");
    gtk_button_set_has_frame(GTK_BUTTON(close), FALSE);
    g_signal_connect(close, "clicked", G_CALLBACK(on_close_clicked), row);
    gtk_box_append(GTK_BOX(top), state.label);
    gtk_box_append(GTK_BOX(top), close);
    state.progress = gtk_progress_bar_new();
    gtk_box_append(GTK_BOX(row), top);
    gtk_box_append(GTK_BOX(row), state.progress);
    gtk_box_append(GTK_BOX(notice_column(record)), row);
    state.row = row;
    g_object_add_weak_pointer(G_OBJECT(row), reinterpret_cast<gpointer*>(&state.row));
}

void notice_saved(DownloadState& state, const std::string& saved_name) {
    if (state.row == nullptr) {
        return;
    }
    gtk_label_set_text(GTK_LABEL(state.label), ("Saved \u201C" + saved_name + "\u201D").c_str());
    gtk_widget_set_visible(state.progress, FALSE);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    GtkWidget* open = gtk_button_new_with_label("Open");
    GtkWidget* show = gtk_button_new_with_label("Show in folder");
    auto* file = new SavedFile{state.saved_path, state.folder};
    g_object_set_data_full(G_OBJECT(state.row), "keluna-saved-file", file,
                           [](gpointer p) { delete static_cast<SavedFile*>(p); });
    g_signal_connect(open, "clicked", G_CALLBACK(on_open_clicked), file);
    g_signal_connect(show, "clicked", G_CALLBACK(on_show_in_folder_clicked), file);
    gtk_box_append(GTK_BOX(buttons), open);
    gtk_box_append(GTK_BOX(buttons), show);
    gtk_box_append(GTK_BOX(state.row), buttons);
}

void notice_failed(DownloadState& state) {
    if (state.row == nullptr) {
        return;
    }
    gtk_label_set_text(GTK_LABEL(state.label),
                       ("Could not download \u201C" + state.name + "\u201D").c_str());
    gtk_widget_set_visible(state.progress, FALSE);
}

// --- The download's life ----------------------------------------------------------------------

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    return guarded("choosing a download's destination", TRUE, [&] {
        DownloadState* state = state_of(download);
        if (state == nullptr) {
            webkit_download_cancel(download);
            return TRUE;
        }
        state->name = features::safe_download_name(suggested != nullptr ? suggested : "");
        if (g_mkdir_with_parents(state->folder.c_str(), 0755) != 0) {
            report("could not save " + state->name + ": the folder " +
                   text::text_for_message(state->folder) + " cannot be made");
            state->failed = true;
            webkit_download_cancel(download);
            return TRUE;
        }
        std::string work = state->folder + "/.keluna-download-XXXXXX";
        if (g_mkdtemp(work.data()) == nullptr) {
            report("could not save " + state->name + ": " + g_strerror(errno));
            state->failed = true;
            webkit_download_cancel(download);
            return TRUE;
        }
        state->work_folder = work;
        const std::string partial = work + "/partial";
        webkit_download_set_allow_overwrite(download, FALSE);
        webkit_download_set_destination(download, partial.c_str());
        if (auto record = state->record.lock()) {
            add_notice(*record, *state);
        }
        return TRUE;
    });
}

void refuse(WebKitDownload* download, std::string_view why) {
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    report("refusing the download of " + for_message(uri) + ": " + std::string(why));
    // Should the engine still ask where to save it, the answer is nowhere: its own answer
    // would be the download folder, under the suggested name.
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    webkit_download_cancel(download);
}

void on_progress(WebKitDownload* download, GParamSpec*, gpointer) {
    guarded("showing a download's progress", [&] {
        DownloadState* state = state_of(download);
        if (state != nullptr && state->row != nullptr) {
            gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(state->progress),
                                          webkit_download_get_estimated_progress(download));
        }
    });
}

void on_failed(WebKitDownload* download, GError*, gpointer) {
    guarded("ending a failed download", [&] {
        if (DownloadState* state = state_of(download)) {
            state->failed = true;
            state->remove_work_folder();
            notice_failed(*state);
        }
    });
}

void on_finished(WebKitDownload* download, gpointer) {
    guarded("saving a download", [&] {
        DownloadState* state = state_of(download);
        if (state == nullptr || state->failed || state->work_folder.empty()) {
            return;
        }
        const std::string partial = state->work_folder + "/partial";
        int error = 0;
        for (unsigned number = 0; number <= kMostNumberedNames; ++number) {
            const std::string name =
                number == 0 ? state->name : features::numbered_download_name(state->name, number);
            g_autofree char* target =
                g_build_filename(state->folder.c_str(), name.c_str(), nullptr);
            if (move_without_replacing(partial, target, error)) {
                state->saved_path = target;
                state->remove_work_folder();
                notice_saved(*state, name);
                return;
            }
            if (error != EEXIST) {
                break;
            }
        }
        report("could not save " + state->name + ": " + g_strerror(error));
        state->remove_work_folder();
        notice_failed(*state);
    });
}

// Whether the user asked for this download in the window of `record`; the reason for a
// refusal otherwise.
std::optional<std::string> refusal(WindowRecord& record, WebKitDownload* download) {
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    const std::string target = uri != nullptr ? uri : "";
    if (target.starts_with("data:")) {
        return "data: URLs are not saved";
    }
    if (origin_of(uri) != record.home_origin) {
        return "it does not come from the portal";
    }
    if (origin_of(webkit_web_view_get_uri(record.view.get())) != record.home_origin) {
        return "the window shows a page of another origin";
    }
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(record.download_intents, [now](const DownloadIntent& intent) {
        return now - intent.when > kIntentLifetime;
    });
    const auto intent = std::ranges::find(record.download_intents, target, &DownloadIntent::uri);
    if (intent == record.download_intents.end()) {
        return "no click of the user asked for it";
    }
    record.download_intents.erase(intent);
    return std::nullopt;
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer app_pointer) {
    guarded("starting a download", [&] {
        auto& app = *static_cast<ShellApp*>(app_pointer);
        WebKitWebView* view = webkit_download_get_web_view(download);
        auto record = view != nullptr ? record_of(app, view) : nullptr;
        if (!record) {
            refuse(download, "it does not belong to a window");
            return;
        }
        if (auto why = refusal(*record, download)) {
            refuse(download, *why);
            return;
        }
        auto* state = new DownloadState;
        state->record = record;
        state->folder = download_folder();
        g_object_set_data_full(G_OBJECT(download), kStateKey, state,
                               [](gpointer p) { delete static_cast<DownloadState*>(p); });
        g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination),
                         nullptr);
        g_signal_connect(download, "notify::estimated-progress", G_CALLBACK(on_progress), nullptr);
        g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
        g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
    });
}

bool has_intent(const WindowRecord& record, std::string_view uri,
                std::chrono::steady_clock::time_point now) {
    return std::ranges::any_of(record.download_intents, [&](const DownloadIntent& intent) {
        return intent.uri == uri && now - intent.when <= kIntentLifetime;
    });
}

bool is_attachment(WebKitURIResponse* response) {
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    if (headers == nullptr) {
        return false;
    }
    const char* disposition = soup_message_headers_get_one(headers, "Content-Disposition");
    return disposition != nullptr && g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
}

// Remembers which navigations the user asked for, and decides on responses that would become
// downloads: only the portal's top-level page may start one, after a navigation of the user.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer record_pointer) {
    return guarded("deciding on a download", FALSE, [&]() -> gboolean {
        auto& record = *static_cast<WindowRecord*>(record_pointer);
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri =
                webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            if (uri == nullptr) {
                return FALSE;
            }
            const auto now = std::chrono::steady_clock::now();
            bool asked = webkit_navigation_action_is_user_gesture(action) != FALSE;
            if (!asked && webkit_navigation_action_is_redirect(action)) {
                // A redirect of a load the user asked for: the load's address before the
                // redirect is the one the web view shows while it is provisional.
                const char* from = webkit_web_view_get_uri(record.view.get());
                asked = from != nullptr && has_intent(record, from, now);
            }
            if (asked) {
                record.download_intents.push_back({uri, now});
                if (record.download_intents.size() > 16) {
                    record.download_intents.erase(record.download_intents.begin());
                }
            }
            return FALSE;  // the routing decides on the navigation itself
        }
        if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            return FALSE;
        }
        auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        WebKitURIResponse* response =
            webkit_response_policy_decision_get_response(response_decision);
        if (!is_attachment(response)) {
            return FALSE;
        }
        const char* uri = webkit_uri_response_get_uri(response);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) {
            report("refusing the download of " + for_message(uri) + ": it comes from a frame");
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        // A navigation that the user started and that the portal answered with a file: the
        // download vouches for itself when it starts, by the response's own URL.
        const char* requested = webkit_uri_request_get_uri(
            webkit_response_policy_decision_get_request(response_decision));
        if (requested != nullptr && uri != nullptr &&
            has_intent(record, requested, std::chrono::steady_clock::now())) {
            record.download_intents.push_back({uri, std::chrono::steady_clock::now()});
        }
        webkit_policy_decision_download(decision);
        return TRUE;
    });
}

}  // namespace

void attach_downloads(ShellApp& app, WindowRecord& record) {
    WebKitNetworkSession* session = app.network_session();
    if (g_object_get_data(G_OBJECT(session), kSessionConnectedKey) == nullptr) {
        g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), &app);
        g_object_set_data(G_OBJECT(session), kSessionConnectedKey, GINT_TO_POINTER(1));
    }
    g_signal_connect(record.view.get(), "decide-policy", G_CALLBACK(on_decide_policy), &record);
}

}  // namespace keluna::shell::gtk
