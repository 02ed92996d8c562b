#include "shell/gtk/permissions/store.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <variant>

#include "shell/gtk/glib/guard.hpp"
#include "shell/system/private_files.hpp"
#include "shell/system/read_file.hpp"
#include "shell/system/shared_file.hpp"
#include "shell/text/message_text.hpp"
#include "shell/text/output.hpp"

namespace keluna::shell::gtk {
namespace {

std::string portal_origin_of(const Settings& settings) {
    const auto* portal = std::get_if<url::Url>(&settings.portal_url);
    if (portal == nullptr) {
        return {};
    }
    return features::origin_key(portal->href()).value_or(std::string());
}

// How long a write waits for another running shell to finish its own.
constexpr std::chrono::milliseconds kLockPatience{1000};

// The file's text, empty when there is none yet; nullopt, with a line on standard error, when
// something is there that cannot be read. What is no file (a folder, a pipe, a device, a link)
// is moved aside, so that the start goes on and the next write can put a file in its place.
// The text stops past the largest file the store accepts, which the reader then sets aside as
// damaged.
std::optional<std::string> read_file(const std::string& path) {
    system::StateFileReading reading =
        system::read_state_file(path, features::kSitePermissionsLimit);
    switch (reading.found) {
        case system::StateFileReading::Found::nothing:
            return std::string();
        case system::StateFileReading::Found::file:
            return std::move(reading.text);
        case system::StateFileReading::Found::not_a_file: {
            const auto aside = system::set_shared_file_aside(path);
            text::write_shell_line(
                "the site permissions file " + text::text_for_message(path) + " is " +
                reading.what + ", not a file; " +
                (aside ? "it was kept as " + text::text_for_message(aside.value())
                       : "it could not be moved aside (" + aside.error().message + ")") +
                " and every site will be asked again");
            return std::nullopt;
        }
        case system::StateFileReading::Found::unreadable:
            break;
    }
    text::write_shell_line("the site permissions cannot be read (" + reading.what +
                           "); every site will be asked again");
    return std::nullopt;
}

struct OriginList {
    GList* list = nullptr;
    ~OriginList() {
        g_list_free_full(list, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
    }
    OriginList() = default;
    OriginList(const OriginList&) = delete;
    OriginList& operator=(const OriginList&) = delete;

    void add(const std::string& origin) {
        list = g_list_prepend(list, webkit_security_origin_new_for_uri(origin.c_str()));
    }
};

}  // namespace

SitePermissionStore::SitePermissionStore(const Settings& settings, std::string folder,
                                         WebKitWebContext* context)
    : portal_origin_(portal_origin_of(settings)), folder_(std::move(folder)) {
    path_ = folder_ + "/" + std::string(features::kSitePermissionsFile);
    // On a thread of its own; where none can be started, when the decisions are first needed.
    reading_ = std::async(std::launch::async | std::launch::deferred, read_file, path_);
    // Asked as each web process starts, the first with the first page's load.
    connections_.connect(context, "initialize-notification-permissions",
                         G_CALLBACK(&SitePermissionStore::on_initialize_notification_permissions),
                         this);
}

SitePermissionStore::~SitePermissionStore() = default;

const features::SitePermissions& SitePermissionStore::permissions() {
    return loaded();
}

features::SitePermissions& SitePermissionStore::loaded() {
    if (!permissions_) {
        std::optional<std::string> text = reading_.get();
        features::SitePermissionsReading reading =
            features::read_site_permissions(text ? *text : std::string());
        if (reading.problem) {
            text::write_shell_line(*reading.problem);
        }
        permissions_ = std::move(reading.permissions);
    }
    return *permissions_;
}

features::PromptResult SitePermissionStore::record(const features::PermissionRequest& request,
                                                   features::PromptOutcome outcome) {
    features::SitePermissions changed = loaded();
    const features::PromptResult result =
        features::record_prompt_outcome(changed, request, outcome);
    if (result.changed) {
        save(features::site_permission_changes(*permissions_, changed));
    }
    return result;
}

void SitePermissionStore::forget(std::string_view origin, features::RememberedKind kind) {
    if (loaded().decision(origin, kind)) {
        save({{std::string(origin), kind, std::nullopt}});
    }
}

std::size_t SitePermissionStore::listen(Listener listener) {
    listeners_.emplace(next_listener_, std::move(listener));
    return next_listener_++;
}

void SitePermissionStore::stop_listening(std::size_t id) {
    listeners_.erase(id);
}

// Written at once rather than on a worker: a decision is one click of the person's, rare, and a
// write still under way when the application ends would lose it.
void SitePermissionStore::save(const std::vector<features::SitePermissions::Change>& changes) {
    const features::SitePermissions before = loaded();
    unsaved_.insert(unsaved_.end(), changes.begin(), changes.end());
    // The file as another shell may have left it, read under the lock that its writes take too.
    Status saved = system::make_private_folder(folder_);
    std::optional<system::SharedFileLock> lock;
    if (saved) {
        auto taken = system::SharedFileLock::take(path_, kLockPatience);
        if (taken) {
            lock.emplace(std::move(taken.value()));
        } else {
            saved = taken.error();
        }
    }
    std::string on_disk;
    if (saved) {
        const std::optional<std::string> text = read_file(path_);
        on_disk = text.value_or(std::string());
    }
    features::SitePermissionsReading merged = features::merge_site_permissions(on_disk, unsaved_);
    if (saved && merged.problem) {
        text::write_shell_line(*merged.problem);
    }
    if (saved) {
        saved =
            system::write_private_file(path_, features::write_site_permissions(merged.permissions));
    }
    if (saved) {
        unsaved_.clear();
        permissions_ = std::move(merged.permissions);
    } else {
        // Kept for this run, and written with the next change.
        text::write_shell_line("the site permissions could not be saved: " + saved.error().message);
        for (const auto& change : changes) {
            (void)permissions_->apply(change);
        }
    }
    changed(before);
}

void SitePermissionStore::changed(const features::SitePermissions& before) {
    const auto withdrawn = features::withdrawn_kinds(before, *permissions_, portal_origin_);
    if (std::find(withdrawn.begin(), withdrawn.end(), features::RememberedKind::notifications) !=
        withdrawn.end()) {
        notifications_withdrawn_ = true;
    }
    // A listener may stop listening while it is told.
    std::vector<std::size_t> ids;
    for (const auto& [id, listener] : listeners_) {
        ids.push_back(id);
    }
    for (std::size_t id : ids) {
        if (const auto listener = listeners_.find(id); listener != listeners_.end()) {
            listener->second(withdrawn);
        }
    }
}

void SitePermissionStore::on_initialize_notification_permissions(WebKitWebContext* context,
                                                                 gpointer self) {
    guarded("giving a web process the notification permissions", [&] {
        auto* store = static_cast<SitePermissionStore*>(self);
        if (store->portal_origin_.empty()) {
            return;
        }
        const features::NotificationOrigins origins =
            features::initial_notification_origins(store->permissions(), store->portal_origin_);
        OriginList allowed;
        OriginList denied;
        for (const std::string& origin : origins.allowed) {
            allowed.add(origin);
        }
        for (const std::string& origin : origins.denied) {
            denied.add(origin);
        }
        webkit_web_context_initialize_notification_permissions(context, allowed.list, denied.list);
    });
}

}  // namespace keluna::shell::gtk
