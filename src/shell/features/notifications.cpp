#include "shell/features/notifications.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <utility>
#include <vector>

#include "shell/links/schemes.hpp"
#include "shell/text/characters.hpp"
#include "shell/text/markup.hpp"
#include "url/url.hpp"

namespace keluna::shell::features {
namespace {

// Tags are compared by this many bytes at most: a page gains nothing by longer ones, and the
// tracker keeps a copy of each.
constexpr std::size_t kTagLimit = 1024;

// The explicit direction controls (UAX #9): what each opens or closes.
enum class Direction { none, embedding, isolate, pop_embedding, pop_isolate };

Direction direction_control(std::string_view character) {
    // U+202A to U+202E and U+2066 to U+2069, all three bytes long.
    if (character.size() != 3 || character[0] != '\xE2') {
        return Direction::none;
    }
    const auto second = static_cast<unsigned char>(character[1]);
    const auto third = static_cast<unsigned char>(character[2]);
    if (second == 0x80 && third >= 0xAA && third <= 0xAE) {
        return third == 0xAC ? Direction::pop_embedding : Direction::embedding;  // PDF: U+202C
    }
    if (second == 0x81 && third >= 0xA6 && third <= 0xA9) {
        return third == 0xA9 ? Direction::pop_isolate : Direction::isolate;  // PDI: U+2069
    }
    return Direction::none;
}

constexpr std::string_view kFirstStrongIsolate = "\xE2\x81\xA8";        // U+2068
constexpr std::string_view kPopDirectionalIsolate = "\xE2\x81\xA9";     // U+2069
constexpr std::string_view kPopDirectionalFormatting = "\xE2\x80\xAC";  // U+202C

// A text whose direction controls cannot reach past it: each embedding and isolate it opens is
// closed at its end, a closing isolate that it did not open is dropped (it would close an
// isolate around the text), and the whole is one isolate of its own. A text without direction
// controls is left as it is.
std::string isolate_directions(std::string text) {
    std::string out;
    std::vector<Direction> open;
    bool controls = false;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t length = std::max<std::size_t>(text::character_length(rest), 1);
        const std::string_view character = rest.substr(0, length);
        rest.remove_prefix(length);
        const Direction direction = direction_control(character);
        controls = controls || direction != Direction::none;
        switch (direction) {
            case Direction::embedding:
            case Direction::isolate:
                open.push_back(direction);
                break;
            case Direction::pop_embedding:
                // Closes the last embedding, unless an isolate was opened after it.
                if (!open.empty() && open.back() == Direction::embedding) {
                    open.pop_back();
                }
                break;
            case Direction::pop_isolate: {
                const auto isolate = std::find(open.rbegin(), open.rend(), Direction::isolate);
                if (isolate == open.rend()) {
                    continue;  // nothing of the text's to close
                }
                open.erase(std::prev(isolate.base()), open.end());
                break;
            }
            case Direction::none:
                break;
        }
        out += character;
    }
    if (!controls) {
        return text;
    }
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        out += *it == Direction::isolate ? kPopDirectionalIsolate : kPopDirectionalFormatting;
    }
    return std::string(kFirstStrongIsolate) + out + std::string(kPopDirectionalIsolate);
}

// `text` as the desktop may show it: it ends at a NUL, ill-formed bytes become U+FFFD, control
// characters a space (line breaks stay where `keep_line_breaks`, "\r\n" and "\r" as "\n"),
// white space at both ends is dropped, and at most `limit` characters remain, the last being
// "…" when something was cut; then its direction controls are isolated.
std::string clean_text(std::string_view text, std::size_t limit, bool keep_line_breaks) {
    // The engine hands the page's text over as a C string, which ends at a NUL: text is cut
    // there whatever gives it, so that the desktop never shows more than the engine would.
    text = text.substr(0, text.find('\0'));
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
        return isolate_directions(std::move(out));
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) {
        out.pop_back();
    }
    return isolate_directions(std::move(out));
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
        // The notification protocol has titles as plain text, but services that read
        // markup in bodies (dunst, for one) read it in titles too.
        out.summary = text::escape_html(out.summary);
        out.body = text::escape_html(out.body);
    }
    if (!page.image_url.empty()) {
        out.image_url = notification_image_source(page.image_url, portal_origin);
    }
    return out;
}

NotificationRate::Answer NotificationRate::take(Clock::time_point now) {
    while (!shown_.empty() && now - shown_.front() >= kWindow) {
        shown_.pop_front();
    }
    if (shown_.size() < kMost) {
        shown_.push_back(now);
        dropping_ = false;
        return Answer::show;
    }
    return std::exchange(dropping_, true) ? Answer::drop : Answer::drop_and_tell;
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
        remember_gone(oldest.desktop_id);
        entries_.pop_front();
    }
    entries_.push_back({page_id, std::string(tag), 0});
    return plan;
}

void NotificationTracker::abandon(const Entry& entry) {
    // Notify has not answered yet: its answer closes it (shown() says so).
    if (entry.desktop_id == 0) {
        abandoned_.push_back(entry.page_id);
    }
}

void NotificationTracker::remember_gone(std::uint32_t desktop_id) {
    if (desktop_id == 0) {
        return;
    }
    gone_.push_back(desktop_id);
    if (gone_.size() > kGoneLimit) {
        gone_.pop_front();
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
        remember_gone(desktop_id);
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
    remember_gone(desktop_id);
    entries_.erase(entry);
    if (desktop_id == 0) {
        return std::nullopt;
    }
    return desktop_id;
}

std::optional<NotificationTracker::Click> NotificationTracker::clicked(
    std::uint32_t desktop_id) const {
    if (desktop_id == 0) {
        return std::nullopt;
    }
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.desktop_id == desktop_id; });
    if (entry != entries_.end()) {
        return Click{entry->page_id};
    }
    if (std::find(gone_.begin(), gone_.end(), desktop_id) != gone_.end()) {
        return Click{std::nullopt};
    }
    return std::nullopt;
}

std::optional<std::uint64_t> NotificationTracker::closed_by_desktop(std::uint32_t desktop_id) {
    std::erase(gone_, desktop_id);
    if (desktop_id == 0) {
        return std::nullopt;
    }
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.desktop_id == desktop_id; });
    if (entry == entries_.end()) {
        return std::nullopt;
    }
    const std::uint64_t page_id = entry->page_id;
    entries_.erase(entry);
    return page_id;
}

std::vector<std::uint32_t> NotificationTracker::page_gone() {
    std::vector<std::uint32_t> to_close;
    for (const Entry& entry : entries_) {
        abandon(entry);
        if (entry.desktop_id != 0) {
            to_close.push_back(entry.desktop_id);
            remember_gone(entry.desktop_id);
        }
    }
    entries_.clear();
    return to_close;
}

}  // namespace keluna::shell::features
