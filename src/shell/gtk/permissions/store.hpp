// The application's remembered answers to the portal's requests (notifications, the camera, the
// location, ...): one store for every window, kept in a small file in the user's state folder
// for the application. The file is read on a worker thread from the application's start and
// waited for only where an answer is needed; each change is written at once, whole, mode 0600.
// The store also gives each new web process the notification decisions, so that a page's
// Notification.permission is right from its first load.
#pragma once

#include <webkit/webkit.h>

#include <future>
#include <optional>
#include <string>
#include <string_view>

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

private:
    features::SitePermissions& loaded();
    void save();
    static void on_initialize_notification_permissions(WebKitWebContext* context, gpointer self);

    std::string portal_origin_;
    std::string folder_;
    std::string path_;
    std::future<std::optional<std::string>> reading_;
    std::optional<features::SitePermissions> permissions_;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
