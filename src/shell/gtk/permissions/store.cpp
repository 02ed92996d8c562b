#include "shell/gtk/permissions/store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <variant>

#include "shell/gtk/glib/guard.hpp"
#include "shell/system/private_files.hpp"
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

// On a worker thread. The file's text, empty when there is none yet; nullopt, with a line on
// standard error, when it is there but cannot be read. Reading stops past the largest file the
// store accepts, which the reader then sets aside as damaged.
std::optional<std::string> read_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return std::string();
        }
        text::write_shell_line("the site permissions cannot be read (" +
                               system::file_error_text(path, errno) +
                               "); every site will be asked again");
        return std::nullopt;
    }
    std::string text;
    char buffer[8192];
    while (text.size() <= features::kSitePermissionsLimit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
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
    const features::PromptResult result =
        features::record_prompt_outcome(loaded(), request, outcome);
    if (result.changed) {
        save();
    }
    return result;
}

void SitePermissionStore::forget(std::string_view origin, features::RememberedKind kind) {
    if (loaded().forget(origin, kind)) {
        save();
    }
}

// Written at once rather than on a worker: a decision is one click of the person's, rare, and a
// write still under way when the application ends would lose it.
void SitePermissionStore::save() {
    Status saved = system::make_private_folder(folder_);
    if (saved) {
        saved = system::write_private_file(path_, features::write_site_permissions(*permissions_));
    }
    if (!saved) {
        text::write_shell_line("the site permissions could not be saved: " + saved.error().message);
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
