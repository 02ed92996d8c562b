/*
 * Decides whether a download may start and what becomes of a response that carries a file.
 * DownloadIntents keeps clicked navigations and save requests in separate lists, so one kind never
 * vouches for the other; entries carry their time and are used up when matched. A file that
 * attachment_refusal lets through is recorded with note_admitted_file, and download_refusal later
 * takes that intent as its last check.
 */
#include "shell/features/download_policy.hpp"

#include <algorithm>

#include "url/url.hpp"

namespace keluna::shell::features {
namespace {

bool is_attachment(std::string_view disposition) {
    // The disposition type comes first, in any letter case; parameters follow after ";".
    constexpr std::string_view kAttachment = "attachment";
    // std::equal below reads as many characters of the header as kAttachment has, so a shorter one
    // must leave here.
    if (disposition.size() < kAttachment.size()) {
        return false;
    }
    return std::equal(
        kAttachment.begin(), kAttachment.end(), disposition.begin(),
        [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

}  // namespace

void DownloadIntents::note_navigation(std::string_view uri, bool user_gesture,
                                      Clock::time_point now) {
    if (user_gesture) {
        remember(intents_, uri, now);
    }
}

void DownloadIntents::note_admitted_file(std::string_view uri, Clock::time_point now) {
    remember(intents_, uri, now);
}

bool DownloadIntents::take(std::string_view uri, Clock::time_point now) {
    return take(intents_, uri, now);
}

void DownloadIntents::note_save_request(std::string_view uri, Clock::time_point now) {
    remember(save_requests_, uri, now);
}

bool DownloadIntents::take_save_request(std::string_view first_address, Clock::time_point now) {
    // An empty address matches no request, whatever the list holds.
    return !first_address.empty() && take(save_requests_, first_address, now);
}

bool DownloadIntents::take(std::vector<Intent>& intents, std::string_view uri,
                           Clock::time_point now) {
    // Old entries go before the search, so a match is always recent enough. One exactly 10 seconds
    // old still counts.
    std::erase_if(intents, [now](const Intent& intent) {
        return now - intent.when > kDownloadIntentLifetime;
    });
    // The same address may be listed twice after two clicks; the earlier one is taken, and the
    // other can still allow a second download.
    const auto found = std::ranges::find(intents, uri, &Intent::uri);
    if (found == intents.end()) {
        return false;
    }
    intents.erase(found);
    return true;
}

void DownloadIntents::remember(std::vector<Intent>& intents, std::string_view uri,
                               Clock::time_point now) {
    intents.push_back({std::string(uri), now});
    // Entries are added one at a time at the back, so dropping the front one, the oldest, is
    // enough to keep to the limit.
    if (intents.size() > kMostDownloadIntents) {
        intents.erase(intents.begin());
    }
}

std::optional<std::string> download_refusal(const DownloadStart& start, DownloadIntents& intents,
                                            DownloadIntents::Clock::time_point now) {
    if (start.uri.starts_with("data:")) {
        return "data: URLs are not saved";
    }
    if (url::origin_of(start.uri) != start.home_origin) {
        return "it does not come from the portal";
    }
    if (url::origin_of(start.page_uri) != start.home_origin) {
        return "the window shows a page of another origin";
    }
    // Comes last because take uses up the intent: a download refused for its origin or page leaves
    // the click's intent in place.
    if (!intents.take(start.uri, now)) {
        return "no click of the user asked for it";
    }
    return std::nullopt;
}

std::optional<std::string> attachment_refusal(const MainLoad& load, std::string_view home_origin) {
    if (!load.started_by_user) {
        return "no click of the user started its load";
    }
    // The empty origin is tested by itself, so that an unknown starter would not match an empty
    // home_origin.
    if (load.starter_origin.empty() || load.starter_origin != home_origin) {
        return "no portal page asked for it";
    }
    const auto portals = [&](const std::string& origin) { return origin == home_origin; };
    // all_of is true for an empty list, so a load with no known addresses has to be refused
    // separately.
    if (load.origins.empty() || !std::ranges::all_of(load.origins, portals)) {
        return "its load passed through another origin";
    }
    return std::nullopt;
}

ResponseRoute route_response(std::optional<std::string_view> content_disposition,
                             bool main_frame_main_resource) {
    if (!content_disposition || !is_attachment(*content_disposition)) {
        return ResponseRoute::show;
    }
    return main_frame_main_resource ? ResponseRoute::download : ResponseRoute::refuse;
}

}  // namespace keluna::shell::features
