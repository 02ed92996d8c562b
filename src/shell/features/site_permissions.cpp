/*
 * Decides whether a page's request for a browser capability is denied, granted or put to the
 * person, and keeps the answers as text that is read back later. A request passes refusal_reason
 * first, then answer_request looks up the remembered decisions, and record_prompt_outcome stores
 * what the person answered. SitePermissions is the state they share, keyed by origin and
 * remembered kind. Reading, comparing, merging and writing work on the same pairs, so a set of
 * changes can be applied on top of newer text. The two tables at the top drive policies, names and
 * wording, and are indexed by enumerator value.
 */
#include "shell/features/site_permissions.hpp"

#include <algorithm>
#include <array>

#include "shell/bridge/arguments.hpp"
#include "shell/text/i18n.hpp"
#include "shell/text/message_text.hpp"
#include "shell/text/script_call.hpp"
#include "url/url.hpp"

namespace keluna::shell::features {
namespace {

// permission_kind_info() indexes this table with the enumerator's value, so the rows must stand in
// the order of PermissionKind. A row out of place would give a request another kind's policy, for
// example a prompt where a refusal is meant.
constexpr std::array<PermissionKindInfo, 12> kKinds = {{
    {PermissionKind::notifications, "notifications", PermissionPolicy::prompt,
     "the portal tells of confirmed bookings and reminders outside the window"},
    {PermissionKind::camera, "camera", PermissionPolicy::prompt,
     "video consultations and identity checks need it"},
    {PermissionKind::microphone, "microphone", PermissionPolicy::prompt,
     "consultations by voice need it"},
    {PermissionKind::camera_and_microphone, "camera and microphone", PermissionPolicy::prompt,
     "a video consultation asks for both at once"},
    {PermissionKind::location, "location", PermissionPolicy::prompt,
     "\"find offices near me\" needs it"},
    {PermissionKind::screen_sharing, "screen sharing", PermissionPolicy::refuse,
     "a capture shows whatever else is on the screen; no page of the portal needs one"},
    {PermissionKind::pointer_lock, "pointer lock", PermissionPolicy::refuse,
     "it hides the pointer until the person finds the way out; it serves games, not forms"},
    {PermissionKind::media_key_system, "protected media", PermissionPolicy::refuse,
     "the portal plays no protected media"},
    {PermissionKind::clipboard_read, "clipboard reading", PermissionPolicy::refuse,
     "a script could read whatever was copied elsewhere (a password); pasting with Ctrl+V "
     "and the Edit menu still works"},
    {PermissionKind::website_data_access, "website data access", PermissionPolicy::refuse,
     "it would give content of other sites in the page their own cookies; only the "
     "portal's data belongs in the window"},
    {PermissionKind::device_info, "device names", PermissionPolicy::follow_device,
     "a page that may use the camera or the microphone needs their names to choose one; "
     "any other need not know the machine's devices"},
    {PermissionKind::other, "unknown request", PermissionPolicy::refuse,
     "the shell grants nothing it does not know"},
}};

// The first line is compared whole with this text, and write_site_permissions() writes the same
// constant. Changing it makes each file written before count as damaged, and its decisions are
// then not used.
constexpr std::string_view kFormatLine = "keluna-site-permissions 1";

// What the shell knows of a kind whose decision is kept. `name` is the word in the state file and
// `query_name` the one query_state() matches; they may differ, as they do for location. The texts
// are only marked for translation here and are looked up when they are asked for.
struct RememberedKindInfo {
    RememberedKind kind;
    std::string_view name;
    std::string_view query_name;  // the name pages query it by
    // What the list of decisions says, whole sentences for each kind, so that a translation can
    // make its words agree with the kind: the decision each way, and its "Reset" button as a
    // screen reader names it ({origin} is the site's).
    std::array<const char*, 2> decided;  // allowed, blocked
    const char* reset;
};

// Indexed by the enumerator's value like kKinds, so the rows must follow the order of
// RememberedKind. The first name of a row is also the file's format: after a rename, lines with
// the old word would be read as an unknown kind and their decisions would no longer apply.
constexpr std::array<RememberedKindInfo, 4> kRemembered = {{
    {RememberedKind::notifications,
     "notifications",
     "notifications",
     {N_("Notifications: Allowed"), N_("Notifications: Blocked")},
     N_("Reset Notifications for {origin}")},
    {RememberedKind::camera,
     "camera",
     "camera",
     {N_("Camera: Allowed"), N_("Camera: Blocked")},
     N_("Reset Camera for {origin}")},
    {RememberedKind::microphone,
     "microphone",
     "microphone",
     {N_("Microphone: Allowed"), N_("Microphone: Blocked")},
     N_("Reset Microphone for {origin}")},
    {RememberedKind::location,
     "location",
     "geolocation",
     // TRANSLATORS: the location of the computer, which a page may ask for.
     {N_("Location: Allowed"), N_("Location: Blocked")},
     N_("Reset Location for {origin}")},
}};

// Matches the file's names, not the query names: "location" is found and "geolocation" is not. A
// name that is not found is no error for the reader, which keeps such a line as it is.
std::optional<RememberedKind> remembered_kind_named(std::string_view name) {
    for (const auto& info : kRemembered) {
        if (info.name == name) {
            return info.kind;
        }
    }
    return std::nullopt;
}

// The remembered kinds that a request is decided by: none for the kinds that are not prompted.
std::vector<RememberedKind> remembered_kinds_of(PermissionKind kind) {
    // Both device decisions count for the combined request: a block on either refuses it, and both
    // must be allowed for it to pass without a prompt. The default covers the refused kinds and
    // device_info; callers that loop over the empty result do nothing, so they must have settled
    // those kinds beforehand.
    switch (kind) {
        case PermissionKind::notifications:
            return {RememberedKind::notifications};
        case PermissionKind::camera:
            return {RememberedKind::camera};
        case PermissionKind::microphone:
            return {RememberedKind::microphone};
        case PermissionKind::camera_and_microphone:
            return {RememberedKind::camera, RememberedKind::microphone};
        case PermissionKind::location:
            return {RememberedKind::location};
        default:
            return {};
    }
}

// The kinds that a page can give to a frame of another origin (an iframe's "allow"): the
// engine lets such a frame ask for them in the page's place.
bool can_be_given_to_frames(PermissionKind kind) {
    // Notifications are not in this list, so a frame of another origin on the page does not stop a
    // notification request, while it does stop a camera request even where the camera was allowed
    // earlier.
    switch (kind) {
        case PermissionKind::camera:
        case PermissionKind::microphone:
        case PermissionKind::camera_and_microphone:
        case PermissionKind::location:
        case PermissionKind::device_info:
            return true;
        default:
            return false;
    }
}

// The shape of a word in the file: 1 to 64 lower-case ASCII letters, digits or hyphens. It is
// checked before the kind is looked up, so an unknown kind must have it too. Two blanks in a row
// give an empty word, which fails here.
bool is_token(std::string_view text) {
    return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// The inverse of decision_name(), and exact about case. The two must change together, or a file
// that was just written would be read as damaged.
std::optional<Decision> decision_named(std::string_view name) {
    if (name == "allow") {
        return Decision::allow;
    }
    if (name == "block") {
        return Decision::block;
    }
    return std::nullopt;
}

std::string_view decision_name(Decision decision) {
    return decision == Decision::allow ? "allow" : "block";
}

// Why a request is refused without a prompt, or nullopt when it is not.
std::optional<std::string_view> refusal_reason(const PermissionRequest& request,
                                               const SitePermissions& permissions,
                                               std::string_view portal_origin) {
    // The portal's origin is compared as text, so portal_origin must be in the form that
    // origin_key() gives. An origin without a key is refused in the same way as a foreign one.
    const auto origin = origin_key(request.origin);
    if (!origin || *origin != portal_origin) {
        return "it does not come from the portal";
    }
    // This comes before the policy, so even a frame of the portal's own origin is refused,
    // whatever was remembered for that origin.
    if (!request.top_level) {
        return "it comes from a frame";
    }
    const auto& info = permission_kind_info(request.kind);
    switch (info.policy) {
        case PermissionPolicy::refuse:
            return "the window does not grant it";
        case PermissionPolicy::follow_device:
            // An undecided device counts as not allowed here, since nullopt differs from
            // Decision::allow. One allowed device is enough: with the camera allowed and the
            // microphone blocked, the names are still given.
            if (permissions.decision(*origin, RememberedKind::camera) != Decision::allow &&
                permissions.decision(*origin, RememberedKind::microphone) != Decision::allow) {
                return "neither the camera nor the microphone is allowed";
            }
            break;
        case PermissionPolicy::prompt:
            // One blocked kind settles the request. With the camera allowed and the microphone
            // blocked, a request for both is refused and no prompt appears; undecided kinds pass
            // on to answer_request().
            for (RememberedKind kind : remembered_kinds_of(request.kind)) {
                if (permissions.decision(*origin, kind) == Decision::block) {
                    return "it was blocked";
                }
            }
            break;
    }
    // Checked after the policy, so a more specific reason is given first. A remembered "allow"
    // does not help here, because the decision was made for the page and not for a frame it holds.
    if (request.other_origin_frames && can_be_given_to_frames(request.kind)) {
        return "the page holds a frame of another origin, which may be the one asking";
    }
    return std::nullopt;
}

}  // namespace

// Reads the state file's text; a friend of SitePermissions.
struct SitePermissionsReader {
    // Gives either all the decisions or none: the first bad line ends the reading through
    // damaged(). Unknown kinds are no damage and are carried along, so that writing the file again
    // does not lose them.
    static SitePermissionsReading read(std::string_view text) {
        SitePermissionsReading reading;
        // Empty text means that nothing has been decided. It gives empty permissions without a
        // problem, whereas text holding only a line break fails the check of the first line.
        if (text.empty()) {
            return reading;
        }
        // Builds a fresh reading instead of using the outer one, so decisions taken from earlier
        // lines are dropped with the rest. The caller gets empty permissions and a problem to
        // tell.
        auto damaged = [](std::size_t line, std::string_view why) {
            SitePermissionsReading set_aside;
            set_aside.problem = "the site permissions file is damaged (line " +
                                std::to_string(line) + ": " + std::string(why) +
                                "); every site will be asked again";
            return set_aside;
        };
        if (text.size() > kSitePermissionsLimit) {
            return damaged(1, "the file is too large");
        }
        // Only one final line break is removed, so that it does not count as an empty last line. A
        // further empty line at the end is still read and reported as damage.
        if (text.back() == '\n') {
            text.remove_suffix(1);
        }
        SitePermissions& permissions = reading.permissions;
        std::size_t number = 0;
        // Takes one line a turn from the front of `text`, with `number` counting from 1 for the
        // messages. At the last line `end` is npos, for which substr() gives all that remains.
        while (true) {
            ++number;
            const auto end = text.find('\n');
            const std::string_view line = text.substr(0, end);
            if (number == 1) {
                if (line != kFormatLine) {
                    return damaged(number, "not a site permissions file of this version");
                }
            } else {
                if (number - 1 > kSitePermissionEntriesLimit) {
                    return damaged(number, "too many decisions");
                }
                const auto first = line.find(' ');
                // A line needs exactly two blanks. For an origin of 17 characters followed by "
                // camera allow", first is 17 and second is 24, so the kind is the 6 characters
                // from 18 and the decision starts at 25. Without a first blank the search starts
                // at npos and finds nothing.
                const auto second = line.find(' ', first == line.npos ? line.npos : first + 1);
                if (first == line.npos || second == line.npos ||
                    line.find(' ', second + 1) != line.npos) {
                    return damaged(number, "not \"origin kind decision\"");
                }
                // What is stored is the key that origin_key() returns and not the text of the
                // line, so that lookups with a key find it.
                const auto origin = origin_key(line.substr(0, first));
                const std::string_view kind_name = line.substr(first + 1, second - first - 1);
                const std::string_view decision_text = line.substr(second + 1);
                if (!origin) {
                    return damaged(number, "not an origin");
                }
                if (!is_token(kind_name) || !is_token(decision_text)) {
                    return damaged(number, "not \"origin kind decision\"");
                }
                // For a known kind the decision must be one of the two words, as guessing could
                // grant something. For an unknown kind any token will do, since nothing here acts
                // on it.
                if (const auto kind = remembered_kind_named(kind_name)) {
                    const auto decision = decision_named(decision_text);
                    if (!decision) {
                        return damaged(number, "the decision is neither allow nor block");
                    }
                    // Of two lines for one origin and kind, the refusal holds: a damaged or
                    // edited file must never turn a "Block" into an "Allow".
                    auto [it, added] =
                        permissions.known_.try_emplace(std::pair{*origin, *kind}, *decision);
                    // try_emplace leaves an earlier entry alone and reports added as false. So
                    // "allow" then "block" is turned to block here, and "block" then "allow" stays
                    // as it was: the order of the lines does not matter.
                    if (!added && *decision == Decision::block) {
                        it->second = Decision::block;
                    }
                } else {
                    std::string kept =
                        *origin + " " + std::string(kind_name) + " " + std::string(decision_text);
                    // Identical unknown lines are kept once. Two that differ only in the decision
                    // both stay, because which of them holds cannot be told for a kind that is not
                    // known.
                    if (std::find(permissions.unknown_.begin(), permissions.unknown_.end(), kept) ==
                        permissions.unknown_.end()) {
                        permissions.unknown_.push_back(std::move(kept));
                    }
                }
            }
            if (end == text.npos) {
                break;
            }
            text.remove_prefix(end + 1);
        }
        return reading;
    }
};

// The span refers to the constant table, so it stays valid for as long as the program runs.
std::span<const PermissionKindInfo> permission_kinds() {
    return kKinds;
}

const PermissionKindInfo& permission_kind_info(PermissionKind kind) {
    return kKinds[static_cast<std::size_t>(kind)];
}

// The one way from an address to a key of the stored decisions. An origin given as "null" has no
// key, so nothing can be remembered for it and requests from it are refused.
std::optional<std::string> origin_key(std::string_view url_or_origin) {
    std::string origin = url::origin_of(url_or_origin);
    if (origin == "null") {
        return std::nullopt;
    }
    return origin;
}

// nullopt means that the person has not decided, which is different from a block: it leads to a
// prompt. The origin is looked up as given, so callers must pass a key and not a whole address.
std::optional<Decision> SitePermissions::decision(std::string_view origin,
                                                  RememberedKind kind) const {
    const auto it = known_.find(std::pair{std::string(origin), kind});
    if (it == known_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// True means that the decision is held now, even if it was the same before; apply() and
// record_prompt_outcome() compare first to learn whether anything changed. An origin that is not
// already its own key is turned down, as later lookups would miss it.
bool SitePermissions::remember(std::string_view origin, RememberedKind kind, Decision decision) {
    if (origin_key(origin) != origin) {
        return false;
    }
    auto key = std::pair{std::string(origin), kind};
    // An existing entry is updated before the limit is looked at, so a person can still turn an
    // "allow" into a "block" when the store is full. Only new entries are turned down then.
    if (auto it = known_.find(key); it != known_.end()) {
        it->second = decision;
        return true;
    }
    // The file must stay readable: what is written here is read back at the next start.
    if (known_.size() + unknown_.size() >= kSitePermissionEntriesLimit) {
        return false;
    }
    known_.emplace(std::move(key), decision);
    return true;
}

bool SitePermissions::forget(std::string_view origin, RememberedKind kind) {
    return known_.erase(std::pair{std::string(origin), kind}) > 0;
}

// A change without a decision means forget. The result tells whether the permissions differ
// afterwards: false for a decision already held, for forgetting what was not there, and for one
// that remember() turns down.
bool SitePermissions::apply(const Change& change) {
    if (!change.decision) {
        return forget(change.origin, change.kind);
    }
    if (decision(change.origin, change.kind) == change.decision) {
        return false;
    }
    return remember(change.origin, change.kind, *change.decision);
}

std::vector<SitePermissions::Entry> SitePermissions::entries() const {
    std::vector<Entry> out;
    out.reserve(known_.size());
    for (const auto& [key, decision] : known_) {
        out.push_back({key.first, key.second, decision});
    }
    return out;
}

std::string_view remembered_kind_name(RememberedKind kind) {
    return kRemembered[static_cast<std::size_t>(kind)].name;
}

// decided[0] is the allowed text and decided[1] the blocked one, so each row of kRemembered must
// list them in that order.
std::string_view decision_text(RememberedKind kind, Decision decision) {
    const auto& decided = kRemembered[static_cast<std::size_t>(kind)].decided;
    return _(decision == Decision::allow ? decided[0] : decided[1]);
}

std::string reset_text(RememberedKind kind, std::string_view origin) {
    return text::fill(_(kRemembered[static_cast<std::size_t>(kind)].reset), {{"origin", origin}});
}

SitePermissionsReading read_site_permissions(std::string_view text) {
    return SitePermissionsReader::read(text);
}

// Writes what read() accepts: the format line, the known decisions, then the unknown lines as they
// were kept. Each line ends with a line break, the last of which the reader takes off. Without any
// decisions the text is the format line alone.
std::string write_site_permissions(const SitePermissions& permissions) {
    std::string text(kFormatLine);
    text += '\n';
    for (const auto& entry : permissions.entries()) {
        text += entry.origin;
        text += ' ';
        text += remembered_kind_name(entry.kind);
        text += ' ';
        text += decision_name(entry.decision);
        text += '\n';
    }
    for (const auto& line : permissions.unknown_lines()) {
        text += line;
        text += '\n';
    }
    return text;
}

// The first loop finds new and altered decisions, the second those that are gone. From camera
// allow and location block to camera block and microphone allow, it gives camera block, microphone
// allow and location with no decision. Unknown lines are not compared.
std::vector<SitePermissions::Change> site_permission_changes(const SitePermissions& before,
                                                             const SitePermissions& after) {
    std::vector<SitePermissions::Change> changes;
    for (const auto& entry : after.entries()) {
        if (before.decision(entry.origin, entry.kind) != entry.decision) {
            changes.push_back({entry.origin, entry.kind, entry.decision});
        }
    }
    for (const auto& entry : before.entries()) {
        if (!after.decision(entry.origin, entry.kind)) {
            changes.push_back({entry.origin, entry.kind, std::nullopt});
        }
    }
    return changes;
}

// Starts from the text on disk and not from the caller's memory, so decisions there that the
// changes do not name are kept. If that text is damaged, the changes are applied to empty
// permissions and the problem stays in the result. A change that has no effect, or finds no room,
// is passed over silently.
SitePermissionsReading merge_site_permissions(std::string_view on_disk,
                                              const std::vector<SitePermissions::Change>& changes) {
    SitePermissionsReading merged = read_site_permissions(on_disk);
    for (const auto& change : changes) {
        (void)merged.permissions.apply(change);
    }
    return merged;
}

// Only a step away from "allow" counts, whether to a block or to no decision at all. A kind that
// was undecided and is now blocked is not listed, since nothing had been granted.
std::vector<RememberedKind> withdrawn_kinds(const SitePermissions& before,
                                            const SitePermissions& after,
                                            std::string_view portal_origin) {
    std::vector<RememberedKind> withdrawn;
    for (const auto& info : kRemembered) {
        if (before.decision(portal_origin, info.kind) == Decision::allow &&
            after.decision(portal_origin, info.kind) != Decision::allow) {
            withdrawn.push_back(info.kind);
        }
    }
    return withdrawn;
}

// refusal_reason() must come first, as the rest relies on it. It has turned away the refused
// kinds, for which the loop below would find nothing to check and end in allow, and it has made
// sure that a device is allowed before the names are given.
PermissionAnswer answer_request(const PermissionRequest& request,
                                const SitePermissions& permissions,
                                std::string_view portal_origin) {
    if (refusal_reason(request, permissions, portal_origin)) {
        return PermissionAnswer::deny;
    }
    if (permission_kind_info(request.kind).policy == PermissionPolicy::follow_device) {
        return PermissionAnswer::allow;
    }
    const std::string origin(portal_origin);
    // Blocks are settled by now, so a kind that is not allowed here is undecided. With the camera
    // allowed and the microphone undecided, a request for both asks.
    for (RememberedKind kind : remembered_kinds_of(request.kind)) {
        if (permissions.decision(origin, kind) != Decision::allow) {
            return PermissionAnswer::ask;
        }
    }
    return PermissionAnswer::allow;
}

// The cases are the kinds whose policy in kKinds is prompt, and the two must agree: a kind set to
// prompt without a question here would have answer_request() say ask while there is nothing to
// show.
std::optional<PermissionPrompt> prompt_for(PermissionKind kind, std::string_view product_name) {
    const char* question = nullptr;
    switch (kind) {
        case PermissionKind::notifications:
            // TRANSLATORS: the question of the bar above the page, as the next four are;
            // {product} is the application's name, "KELUNA". The bar's buttons answer it:
            // "Block" and "Allow".
            question = _("{product} wants to show notifications");
            break;
        case PermissionKind::camera:
            question = _("{product} wants to use your camera");
            break;
        case PermissionKind::microphone:
            question = _("{product} wants to use your microphone");
            break;
        case PermissionKind::camera_and_microphone:
            question = _("{product} wants to use your camera and microphone");
            break;
        case PermissionKind::location:
            question = _("{product} wants to know your location");
            break;
        default:
            return std::nullopt;
    }
    // TRANSLATORS: the buttons that answer the bar's question ("KELUNA wants to …").
    return PermissionPrompt{text::fill(question, {{"product", product_name}}), _("Block"),
                            _("Allow")};
}

// `granted` answers this one request and `changed` tells whether the stored decisions differ now.
// They are independent: an "allow" that finds the store full is granted with changed false, and
// the page will be asked about again.
PromptResult record_prompt_outcome(SitePermissions& permissions, const PermissionRequest& request,
                                   PromptOutcome outcome) {
    PromptResult result;
    result.granted = outcome == PromptOutcome::allow;
    const auto origin = origin_key(request.origin);
    if (outcome == PromptOutcome::not_now || !origin || !request.top_level) {
        return result;
    }
    const Decision decision = outcome == PromptOutcome::allow ? Decision::allow : Decision::block;
    // An answer to the combined question is stored for each device separately, so blocking it also
    // blocks a later request for the camera alone.
    for (RememberedKind kind : remembered_kinds_of(request.kind)) {
        if (permissions.decision(*origin, kind) != decision &&
            permissions.remember(*origin, kind, decision)) {
            result.changed = true;
        }
    }
    return result;
}

// Looks for query names, so "geolocation" is answered from the location decision while "location"
// is not known. Unknown names and other origins get denied, and a kind not yet decided gets
// prompt. Frames on the page play no part here, unlike in refusal_reason().
PermissionState query_state(std::string_view name, std::string_view origin,
                            const SitePermissions& permissions, std::string_view portal_origin) {
    const auto key = origin_key(origin);
    if (!key || *key != portal_origin) {
        return PermissionState::denied;
    }
    for (const auto& info : kRemembered) {
        if (info.query_name == name) {
            const auto decision = permissions.decision(*key, info.kind);
            if (!decision) {
                return PermissionState::prompt;
            }
            return *decision == Decision::allow ? PermissionState::granted
                                                : PermissionState::denied;
        }
    }
    return PermissionState::denied;
}

std::string_view permission_state_name(PermissionState state) {
    switch (state) {
        case PermissionState::granted:
            return "granted";
        case PermissionState::denied:
            return "denied";
        case PermissionState::prompt:
            return "prompt";
    }
    return "denied";
}

// The portal's origin goes into one of the two lists at most. While the person has not decided,
// both stay empty.
NotificationOrigins initial_notification_origins(const SitePermissions& permissions,
                                                 std::string_view portal_origin) {
    NotificationOrigins origins;
    const std::string origin(portal_origin);
    if (const auto decision = permissions.decision(origin, RememberedKind::notifications)) {
        (*decision == Decision::allow ? origins.allowed : origins.denied).push_back(origin);
    }
    return origins;
}

std::string frame_origin_script() {
    return text::script_call(frame_origin_function(),
                             {bridge::to_json_text(std::string_view(kFrameOriginHandler))});
}

// Uses the same check as answer_request(), so with the same arguments there is a message exactly
// when the answer is deny. nullopt therefore covers both allow and ask.
std::optional<std::string> refusal_message(const PermissionRequest& request,
                                           const SitePermissions& permissions,
                                           std::string_view portal_origin) {
    const auto reason = refusal_reason(request, permissions, portal_origin);
    if (!reason) {
        return std::nullopt;
    }
    const auto origin = origin_key(request.origin);
    return "refusing " + std::string(permission_kind_info(request.kind).name) + " for " +
           (origin ? text::cut_for_message(*origin) : text::text_for_message(request.origin)) +
           ": " + std::string(*reason);
}

}  // namespace keluna::shell::features
