// What the window does when a page asks for a powerful feature (notifications, the camera, the
// location, ...): which requests a person is asked about, which are refused without a word,
// what the prompt says, and the remembered decisions with the text of the file that keeps them
// between starts. No engine types: the backend maps its requests to a kind, asks here, and
// carries out the answer.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace keluna::shell::features {

// One kind of request as the engine asks it.
enum class PermissionKind {
    notifications,
    camera,
    microphone,
    camera_and_microphone,
    location,
    screen_sharing,       // a capture of the screen or of a window
    pointer_lock,         // hiding the pointer and taking its movements
    media_key_system,     // decrypting protected media
    clipboard_read,       // reading the clipboard from a script
    website_data_access,  // a frame of another site asking for its own cookies
    device_info,          // the names and ids of cameras and microphones
    other,                // any request the shell does not know
};

// How the shell treats a kind of request from the portal's own page.
enum class PermissionPolicy {
    prompt,         // the person is asked once; the answer is remembered
    refuse,         // refused without a prompt
    follow_device,  // allowed when the camera or the microphone is, refused otherwise
};

struct PermissionKindInfo {
    PermissionKind kind;
    std::string_view name;  // in messages and, for the kinds that are remembered, in the file
    PermissionPolicy policy;
    std::string_view reason;  // why, in one line
};

// Every kind with its policy and reason, in the order of PermissionKind.
[[nodiscard]] std::span<const PermissionKindInfo> permission_kinds();
[[nodiscard]] const PermissionKindInfo& permission_kind_info(PermissionKind kind);

// The kinds whose decisions are remembered, one entry each. A request for the camera and the
// microphone together is decided as both.
enum class RememberedKind { notifications, camera, microphone, location };

enum class Decision { allow, block };

// The origin of a page or a request as the decisions are kept: "scheme://host[:port]", lower
// case, without a default port, international names in their ASCII form. Anything that parses
// as a URL gives its origin; nullopt for an unparsable text and for an opaque origin (data:,
// file:, about:blank), which no decision can be kept for.
[[nodiscard]] std::optional<std::string> origin_key(std::string_view url_or_origin);

// The remembered decisions, per origin and kind.
class SitePermissions {
public:
    struct Entry {
        std::string origin;
        RememberedKind kind;
        Decision decision;
    };

    [[nodiscard]] std::optional<Decision> decision(std::string_view origin,
                                                   RememberedKind kind) const;
    // `origin` is a key as origin_key gives it; false (and nothing kept) for anything else.
    bool remember(std::string_view origin, RememberedKind kind, Decision decision);
    // Forgets one decision, so that the next request asks again; false when there was none.
    bool forget(std::string_view origin, RememberedKind kind);

    // One change, as record_prompt_outcome, forget or another running shell makes it.
    struct Change {
        std::string origin;
        RememberedKind kind;
        std::optional<Decision> decision;  // nullopt: forgotten
        bool operator==(const Change&) const = default;
    };
    // Carries out a change; false when it cannot be kept (see remember) or changes nothing.
    bool apply(const Change& change);

    // The decisions a person can see and reset ("Site Permissions…"): ordered by origin, then
    // kind.
    [[nodiscard]] std::vector<Entry> entries() const;
    [[nodiscard]] bool empty() const { return known_.empty() && unknown_.empty(); }

    // Lines of kinds that a later version wrote ("origin kind decision"): kept as they were
    // and written back, but never applied or listed.
    [[nodiscard]] const std::vector<std::string>& unknown_lines() const { return unknown_; }

private:
    friend struct SitePermissionsReader;
    std::map<std::pair<std::string, RememberedKind>, Decision, std::less<>> known_;
    std::vector<std::string> unknown_;
};

// The name of a remembered kind in the file and in the list of decisions.
[[nodiscard]] std::string_view remembered_kind_name(RememberedKind kind);
// What the list of decisions says of one, in the person's language: "Camera: Allowed".
[[nodiscard]] std::string_view decision_text(RememberedKind kind, Decision decision);
// What a screen reader calls its "Reset" button, in the person's language: "Reset Camera for
// https://portal.example".
[[nodiscard]] std::string reset_text(RememberedKind kind, std::string_view origin);

// The state file's text:
//
//   keluna-site-permissions 1
//   https://portal.example.com notifications allow
//   https://portal.example.com camera block
//
// The first line names the format; each further line is an origin, a kind and "allow" or
// "block", separated by one space. Lines of kinds this version does not know are kept.
// Nothing else is allowed: a file that holds anything else, or more than kSitePermissionsLimit
// bytes or kSitePermissionEntriesLimit lines, is damaged, and all of it is set aside, so that
// every site is asked again (asking is always safe; a half-read file might not be). Two lines
// for the same origin and kind keep the refusal.
inline constexpr std::size_t kSitePermissionsLimit = 64 * 1024;
inline constexpr std::size_t kSitePermissionEntriesLimit = 512;

struct SitePermissionsReading {
    SitePermissions permissions;
    // One line for standard error when the text was damaged (about the shell itself).
    std::optional<std::string> problem;
};

// An empty text (a file not written yet) gives no decisions and no problem.
[[nodiscard]] SitePermissionsReading read_site_permissions(std::string_view text);
[[nodiscard]] std::string write_site_permissions(const SitePermissions& permissions);

// What changed from `before` to `after`, one change per origin and kind: decisions kept or
// changed first, then those forgotten.
[[nodiscard]] std::vector<SitePermissions::Change> site_permission_changes(
    const SitePermissions& before, const SitePermissions& after);

// Several running shells share the file (two sessions of one user, say): each writes what it
// changed onto the file as it is now, not the decisions it read at its start, so that no shell
// loses another's answers. `on_disk` is the file's text, read again under the file's lock just
// before the write; `changes` are this shell's own since its last write, applied on top (this
// shell's answer is the newer one). A damaged text gives its problem and only the changes.
[[nodiscard]] SitePermissionsReading merge_site_permissions(
    std::string_view on_disk, const std::vector<SitePermissions::Change>& changes);

// The kinds that `portal_origin` was allowed in `before` and is not in `after`: what running
// pages must lose at once (a reset in the list, or another shell's "Block" read with the file).
[[nodiscard]] std::vector<RememberedKind> withdrawn_kinds(const SitePermissions& before,
                                                          const SitePermissions& after,
                                                          std::string_view portal_origin);

// The file's place under the state folder ($XDG_STATE_HOME, else ~/.local/state).
inline constexpr std::string_view kSitePermissionsFile = "site-permissions";

// Where a request comes from, as the engine tells it.
struct PermissionRequest {
    PermissionKind kind;
    std::string_view origin;  // the requesting page's URL or origin
    bool top_level;           // from the window's own page, not from a frame in it
    // The page holds, or has held since it loaded, a frame of another origin. A page may give
    // such a frame the location, the camera or the microphone (an iframe's "allow"); where the
    // engine does not say which frame asks, such a request may be that frame's.
    bool other_origin_frames = false;
};

// Every function below takes the portal's origin as origin_key gives it.

// What becomes of a request.
enum class PermissionAnswer {
    allow,  // granted without asking: the person allowed it before
    deny,   // refused without asking
    ask,    // the prompt is shown; its outcome goes to record_prompt_outcome
};

// Only the portal's own page may ask: a request of any other origin, or from a frame (even one
// of the portal), is refused without a prompt, as is every kind that is not prompted, and a
// request for a kind that a page can give to its frames (the location, the camera, the
// microphone, their names) while the page holds a frame of another origin: the prompt could
// not say for certain who asks, and the answer would be kept in the portal's name. A
// remembered decision is answered without asking.
[[nodiscard]] PermissionAnswer answer_request(const PermissionRequest& request,
                                              const SitePermissions& permissions,
                                              std::string_view portal_origin);

// The words of the prompt bar, in the person's language.
struct PermissionPrompt {
    std::string message;  // "KELUNA wants to show notifications"
    std::string_view block_label;
    std::string_view allow_label;
};

// nullopt for a kind that is never prompted.
[[nodiscard]] std::optional<PermissionPrompt> prompt_for(PermissionKind kind,
                                                         std::string_view product_name);

// How long the prompt's buttons take no click and no key after the prompt appears, and after
// the window comes back to the front: the prompt pushes the page down, so a click meant for
// the page (the second of a double-click, a page that asks on the press of the button under
// the pointer) or a key held down would otherwise answer it. Longer than a double-click and
// than the delay before a held key repeats; short enough not to be noticed by a person who
// reads the question first.
inline constexpr std::chrono::milliseconds kPromptInputDelay{1000};

// How a prompt ended: one of its buttons, or gone without an answer (the page navigated, the
// bar was closed, the window went away), which is "not now" and keeps nothing.
enum class PromptOutcome { allow, block, not_now };

// Keeps what the person chose for a prompted request (both kinds for the camera and the
// microphone together) and tells whether the request is granted. True when `permissions`
// changed, so that the file is to be written.
struct PromptResult {
    bool granted = false;
    bool changed = false;
};
[[nodiscard]] PromptResult record_prompt_outcome(SitePermissions& permissions,
                                                 const PermissionRequest& request,
                                                 PromptOutcome outcome);

// The state that a page's query gives (Notification.permission, navigator.permissions.query).
enum class PermissionState { granted, denied, prompt };

// `name` is the query's permission name ("notifications", "camera", "microphone",
// "geolocation", ...): for the portal's origin, a remembered decision is "granted" or
// "denied" and a prompted kind without one is "prompt"; every other name, and every other
// origin, is "denied", as its request would be.
[[nodiscard]] PermissionState query_state(std::string_view name, std::string_view origin,
                                          const SitePermissions& permissions,
                                          std::string_view portal_origin);
[[nodiscard]] std::string_view permission_state_name(PermissionState state);

// The notification decisions a new web process starts with, so that Notification.permission
// is right from the first page load: the portal's, if one is remembered.
struct NotificationOrigins {
    std::vector<std::string> allowed;
    std::vector<std::string> denied;
};
[[nodiscard]] NotificationOrigins initial_notification_origins(const SitePermissions& permissions,
                                                               std::string_view portal_origin);

// The script, for every frame, that reports each frame's document to the shell as it starts
// (features/scripts/frame_origin.js): run in the script world kFrameOriginWorld, it posts the
// document's origin to the message handler kFrameOriginHandler of that world.
inline constexpr const char* kFrameOriginWorld = "keluna-frame-origins";
inline constexpr const char* kFrameOriginHandler = "kelunaFrameOrigin";
[[nodiscard]] std::string frame_origin_script();
[[nodiscard]] std::string_view frame_origin_function() noexcept;

// The line for standard error when answer_request refuses `request`, nullopt when it does not:
// "refusing camera for http://127.0.0.2:8080: it comes from a frame".
[[nodiscard]] std::optional<std::string> refusal_message(const PermissionRequest& request,
                                                         const SitePermissions& permissions,
                                                         std::string_view portal_origin);

}  // namespace keluna::shell::features
