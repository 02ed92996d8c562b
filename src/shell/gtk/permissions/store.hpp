// The application's remembered answers to the portal's requests (notifications, the camera, the
// location, ...): one store for every window, kept in a small file in the user's state folder
// for the application. The file is read on a worker thread from the application's start and
// waited for only where an answer is needed; what sits at its path is read only when it is a
// regular file (anything else is set aside, with one line). Each change is written at once,
// whole, mode 0600, under a lock shared with other running shells, onto the file as it is then
// (another shell's answers are kept, and read in). The store also gives each new web process
// the notification decisions, so that a page's Notification.permission is right from its
// first load, and tells the windows of each change.
#pragma once

#include <webkit/webkit.h>

#include <cstddef>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/features/site_permissions.hpp"
#include "shell/gtk/glib/signal.hpp"
#include "shell/settings.hpp"

namespace keluna::shell::gtk {

class SitePermissionStore {
public:
    // Starts reading the file in `folder`, the application's state folder; `context` is the web
    // context the windows' web views share.
    SitePermissionStore(const Settings& settings, std::string folder, WebKitWebContext* context);
    ~SitePermissionStore();
    SitePermissionStore(const SitePermissionStore&) = delete;
    SitePermissionStore& operator=(const SitePermissionStore&) = delete;

    // The portal's origin, as the decisions are kept; empty when the portal is no web address.
    [[nodiscard]] const std::string& portal_origin() const { return portal_origin_; }
    // The decisions, once the file has been read (the first call waits for it).
    [[nodiscard]] const features::SitePermissions& permissions();

    // Keeps the outcome of a prompt (see features::record_prompt_outcome) and writes the file
    // when it changed.
    features::PromptResult record(const features::PermissionRequest& request,
                                  features::PromptOutcome outcome);
    // Forgets one decision, so that the next request asks again; writes the file.
    void forget(std::string_view origin, features::RememberedKind kind);

    // Called after every change of the decisions, with the kinds that the portal lost (allowed
    // before, not now): what running pages must lose at once. Gives an id for stop_listening.
    using Listener = std::function<void(const std::vector<features::RememberedKind>& withdrawn)>;
    std::size_t listen(Listener listener);
    void stop_listening(std::size_t id);

    // Whether the portal's notifications were allowed at some time of this run and are not now:
    // web processes told "granted" keep that until they end.
    [[nodiscard]] bool notifications_withdrawn() const { return notifications_withdrawn_; }

private:
    features::SitePermissions& loaded();
    // Writes what changed since the last write onto the file as it is now, and takes what
    // another shell wrote meanwhile; then tells the listeners.
    void save(const std::vector<features::SitePermissions::Change>& changes);
    void changed(const features::SitePermissions& before);
    static void on_initialize_notification_permissions(WebKitWebContext* context, gpointer self);

    std::string portal_origin_;
    std::string folder_;
    std::string path_;
    std::future<std::optional<std::string>> reading_;
    std::optional<features::SitePermissions> permissions_;
    // Changes not written yet (the last write failed): they go with the next one.
    std::vector<features::SitePermissions::Change> unsaved_;
    bool notifications_withdrawn_ = false;
    std::map<std::size_t, Listener> listeners_;
    std::size_t next_listener_ = 1;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
