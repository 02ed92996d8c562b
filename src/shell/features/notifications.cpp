#include "shell/features/notifications.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "shell/features/recovery.hpp"
#include "shell/links/schemes.hpp"
#include "shell/text/characters.hpp"
#include "url/url.hpp"

namespace keluna::shell::features {
namespace {

// Tags are compared by this many bytes at most: a page gains nothing by longer ones, and the
// tracker keeps a copy of each.
constexpr std::size_t kTagLimit = 1024;

// `text` as the desktop may show it: ill-formed bytes become U+FFFD, control characters a
// space (line breaks stay where `keep_line_breaks`, "\r\n" and "\r" as "\n"), white space
// at both ends is dropped, and at most `limit` characters remain, the last being "…" when
// something was cut.
std::string clean_text(std::string_view text, std::size_t limit, bool keep_line_breaks) {
    std::string out;
    std::size_t characters = 0;
    std::size_t before_last = 0;  // bytes of `out` holding the first limit - 1 characters
    bool cut = false;
    while (!text.empty()) {
        const std::size_t length = text::character_length(text);
        std::string_view character = text.substr(0, length == 0 ? 1 : length);
        text.remove_prefix(character.size());
        if (character == "\r") {
            if (text.starts_with('\n')) {
                continue;  // the "\n" that follows stands for both
            }
            character = "\n";
        }
        std::string_view kept = character;
        if (length == 0) {
            kept = text::kReplacement;
        } else if (text::is_control_character(character) &&
                   !(keep_line_breaks && character == "\n")) {
            kept = " ";
        }
        if ((kept == " " || kept == "\n") && out.empty()) {
            continue;
        }
        if (characters == limit) {
            cut = true;
            break;
        }
        if (characters == limit - 1) {
            before_last = out.size();
        }
        out += kept;
        ++characters;
    }
    if (cut) {
        out.resize(before_last);
        out += text::kEllipsis;
        return out;
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) {
        out.pop_back();
    }
    return out;
}

bool is_allowed_image_data(std::string_view url) {
    // The media type decides which decoder reads the bytes: only the common raster formats,
    // not SVG, whose reader is a larger surface and can refer to other files.
    constexpr std::array<std::string_view, 3> kTypes = {"image/png", "image/jpeg", "image/gif"};
    std::string_view rest = url.substr(5);  // after "data:"
    const auto comma = rest.find(',');
    if (comma == std::string_view::npos) {
        return false;
    }
    std::string type(rest.substr(0, rest.find_first_of(";,")));
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

}  // namespace

std::optional<std::string> notification_image_source(std::string_view image_url,
                                                     std::string_view portal_origin) {
    if (image_url.size() > kNotificationImageLimit) {
        return std::nullopt;
    }
    const auto parsed = url::parse(image_url);
    if (!parsed) {
        return std::nullopt;
    }
    if (parsed->scheme() == "data") {
        if (!is_allowed_image_data(parsed->href())) {
            return std::nullopt;
        }
        return std::string(parsed->href());
    }
    if (links::is_web_scheme(parsed->scheme()) && parsed->origin() == portal_origin &&
        parsed->username().empty() && parsed->password().empty()) {
        return std::string(parsed->href());
    }
    return std::nullopt;
}

DesktopNotification desktop_notification(const PageNotification& page,
                                         const NotificationSender& sender, bool body_markup,
                                         std::string_view portal_origin) {
    DesktopNotification out;
    out.app_name = std::string(sender.product_name);
    out.app_icon = std::string(sender.application_id);
    out.desktop_entry = std::string(sender.application_id);
    out.summary = clean_text(page.title, kNotificationTitleLimit, false);
    out.body = clean_text(page.body, kNotificationBodyLimit, true);
    if (body_markup) {
        out.body = escape_html(out.body);
    }
    if (!page.image_url.empty()) {
        out.image_url = notification_image_source(page.image_url, portal_origin);
    }
    return out;
}

NotificationTracker::ShowPlan NotificationTracker::show(std::uint64_t page_id,
                                                        std::string_view tag) {
    ShowPlan plan;
    tag = tag.substr(0, kTagLimit);
    // A notification shown again, or another of the same tag, takes the earlier one's place.
    const auto earlier = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return entry.page_id == page_id || (!tag.empty() && entry.tag == tag);
    });
    if (earlier != entries_.end()) {
        plan.replaces_id = earlier->desktop_id;
        if (earlier->page_id != page_id) {
            plan.replaced = earlier->page_id;
        }
        abandon(*earlier);
        entries_.erase(earlier);
    }
    if (entries_.size() >= kLimit) {
        const Entry& oldest = entries_.front();
        plan.let_go = oldest.page_id;
        plan.close_on_desktop = oldest.desktop_id;
        abandon(oldest);
        entries_.pop_front();
    }
    entries_.push_back({page_id, std::string(tag), 0});
    return plan;
}

void NotificationTracker::abandon(const Entry& entry) {
    // Notify has not answered yet: its answer closes it (shown() says so).
    if (entry.desktop_id == 0) {
        abandoned_.push_back(entry.page_id);
        if (abandoned_.size() > kLimit) {
            abandoned_.pop_front();
        }
    }
}

bool NotificationTracker::shown(std::uint64_t page_id, std::uint32_t desktop_id) {
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.page_id == page_id; });
    if (entry != entries_.end() && entry->desktop_id == 0 && desktop_id != 0) {
        entry->desktop_id = desktop_id;
        return false;
    }
    const auto abandoned = std::find(abandoned_.begin(), abandoned_.end(), page_id);
    if (abandoned != abandoned_.end()) {
        abandoned_.erase(abandoned);
        return desktop_id != 0;
    }
    return false;
}

void NotificationTracker::failed(std::uint64_t page_id) {
    std::erase_if(entries_, [&](const Entry& e) { return e.page_id == page_id; });
    std::erase(abandoned_, page_id);
}

std::optional<std::uint32_t> NotificationTracker::closed_by_page(std::uint64_t page_id) {
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.page_id == page_id; });
    if (entry == entries_.end()) {
        return std::nullopt;
    }
    const std::uint32_t desktop_id = entry->desktop_id;
    abandon(*entry);
    entries_.erase(entry);
    if (desktop_id == 0) {
        return std::nullopt;
    }
    return desktop_id;
}

std::optional<std::uint64_t> NotificationTracker::clicked(std::uint32_t desktop_id) const {
    if (desktop_id == 0) {
        return std::nullopt;
    }
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.desktop_id == desktop_id; });
    if (entry == entries_.end()) {
        return std::nullopt;
    }
    return entry->page_id;
}

std::optional<std::uint64_t> NotificationTracker::closed_by_desktop(std::uint32_t desktop_id) {
    const auto page_id = clicked(desktop_id);
    if (page_id) {
        std::erase_if(entries_, [&](const Entry& e) { return e.desktop_id == desktop_id; });
    }
    return page_id;
}

}  // namespace keluna::shell::features
