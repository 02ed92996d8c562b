/*
 * Writes and reads the decoder's one-line replies, and keeps the order in which decodes run. The
 * reply writers and read_reply are the two ends of one line format, so a change to either needs
 * the other. outcome first judges how the process ended and reads the reply only after exit status
 * 0. Schedule starts nothing itself: it moves numbers between two lists, and a decode let in by
 * admit has to leave through end, or its place stays taken.
 */
#include "shell/bridge/image_decoding.hpp"

#include <sys/wait.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <vector>

#include "shell/text/characters.hpp"

namespace keluna::shell::bridge::decoding {
namespace {

constexpr std::string_view kImage = "image";
constexpr std::string_view kTooLarge = "too-large";
constexpr std::string_view kNotImage = "not-image";

// The longest number a reply names: a GdkPixbuf side is an int.
constexpr std::size_t kMaxDigits = 10;

Error unreadable() {
    return Error{std::string(kUnreadableReply)};
}

// A decimal number without sign or leading zeros.
std::optional<std::uint64_t> number(std::string_view text) {
    // Ten digits cannot overflow 64 bits. "0" passes here, and the size check refuses it later;
    // "07" does not pass.
    if (text.empty() || text.size() > kMaxDigits || (text.size() > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so "12x" gives 12 without an
    // error; only the end position shows the leftover.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

struct Size {
    std::uint64_t width;
    std::uint64_t height;
};

// "<width> <height>"
std::optional<Size> size_of(std::string_view text) {
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    const auto width = number(text.substr(0, space));
    // A second space stays in this part: "3 4 5" leaves "4 5", which is no number.
    const auto height = number(text.substr(space + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return Size{*width, *height};
}

// Well-formed UTF-8 without control characters.
bool plain_text(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = text::character_length(text);
        // Length 0 marks a malformed character. Returning here also keeps the loop from removing
        // nothing for ever.
        if (length == 0 || text::is_control_character(text.substr(0, length))) {
            return false;
        }
        text.remove_prefix(length);
    }
    return true;
}

Error not_an_image(std::string_view reason) {
    if (reason.empty()) {
        return Error{"the data is no image this system reads (PNG, JPEG, GIF, BMP, ICO or SVG)"};
    }
    return Error{"the data is no image this system reads: " + std::string(reason)};
}

}  // namespace

std::string image_reply_line(std::uint32_t width, std::uint32_t height) {
    return std::string(kImage) + " " + std::to_string(width) + " " + std::to_string(height) + "\n";
}

std::string too_large_reply(std::uint64_t width, std::uint64_t height) {
    return std::string(kTooLarge) + " " + std::to_string(width) + " " + std::to_string(height) +
           "\n";
}

std::string not_image_reply(std::string_view reason) {
    std::string line(kNotImage);
    line += ' ';
    while (!reason.empty()) {
        // A malformed byte counts as one byte long, so that the loop moves on; it is written as
        // the replacement character.
        const std::size_t length = std::max<std::size_t>(text::character_length(reason), 1);
        const std::string_view character = reason.substr(0, length);
        const bool kept =
            text::character_length(reason) != 0 && !text::is_control_character(character);
        const std::string_view written = kept ? character : text::kReplacement;
        // Counts only the reason, without the kind and its space. With 511 bytes written, a
        // three-byte character ends the loop, so no character is cut in half.
        if (line.size() - kNotImage.size() - 1 + written.size() > kMaxReasonBytes) {
            break;
        }
        line += written;
        reason.remove_prefix(length);
    }
    line += '\n';
    return line;
}

Result<Image> read_reply(std::span<const std::uint8_t> reply) {
    const std::string_view text(reinterpret_cast<const char*>(reply.data()), reply.size());
    // The search stops after 576 bytes, so a reply without an early line end is refused without a
    // scan of its pixels.
    const std::size_t end_of_line = text.substr(0, 64 + kMaxReasonBytes).find('\n');
    if (end_of_line == std::string_view::npos) {
        return unreadable();
    }
    const std::string_view line = text.substr(0, end_of_line);
    const std::span<const std::uint8_t> rest = reply.subspan(end_of_line + 1);
    const std::size_t space = line.find(' ');
    // Without a space the position is npos, and the kind is the whole line.
    const std::string_view kind = line.substr(0, space);
    const std::string_view detail =
        space == std::string_view::npos ? std::string_view() : line.substr(space + 1);

    // The constant ends in a line feed, which the line no longer has.
    if (line == kOutOfMemoryReply.substr(0, kOutOfMemoryReply.size() - 1) && rest.empty()) {
        return Error{std::string(kNeedsTooMuchMemory)};
    }
    // The space is required even before an empty reason: "not-image" alone is unreadable.
    if (kind == kNotImage && space != std::string_view::npos && rest.empty() &&
        detail.size() <= kMaxReasonBytes && plain_text(detail)) {
        return not_an_image(detail);
    }
    const auto size = size_of(detail);
    if (kind == kTooLarge && size && rest.empty()) {
        // The shell words the refusal from the size; a size within the bounds is no refusal.
        if (Status bounds = images::check_size(size->width, size->height); !bounds) {
            return bounds.error();
        }
        return unreadable();
    }
    // The order matters: the size check bounds both sides before they are multiplied. The pixels
    // must fit exactly; a 2 × 3 image needs 24 bytes, and one more or less makes the reply
    // unreadable.
    if (kind == kImage && size && images::check_size(size->width, size->height) &&
        rest.size() == size->width * size->height * 4) {
        return Image{static_cast<std::uint32_t>(size->width),
                     static_cast<std::uint32_t>(size->height),
                     std::vector<std::uint8_t>(rest.begin(), rest.end())};
    }
    return unreadable();
}

Result<Image> outcome(const Ending& ending, std::span<const std::uint8_t> reply) {
    // Comes before the wait status, because a killed process would otherwise be judged by its
    // signal.
    if (ending.timed_out) {
        return Error{std::string(kTookTooLong)};
    }
    if (WIFSIGNALED(ending.wait_status)) {
        // SIGXCPU at the CPU time's soft limit, SIGKILL at its hard one, a second later.
        const int signal = WTERMSIG(ending.wait_status);
        if (signal == SIGXCPU || signal == SIGKILL) {
            return Error{std::string(kTookTooLong)};
        }
        return Error{std::string(kDecoderFailed)};
    }
    // Whatever the decoder wrote before a failing exit is dropped unread.
    if (!WIFEXITED(ending.wait_status) || WEXITSTATUS(ending.wait_status) != 0) {
        return Error{std::string(kDecoderFailed)};
    }
    return read_reply(reply);
}

// A decode only waits while all running places are taken, and end refills a freed place at once,
// so a newcomer cannot overtake a waiting one. With 2 running and 8 waiting, the eleventh is
// refused and recorded nowhere. Duplicates are not checked.
Schedule::Admission Schedule::admit(std::uint64_t decode) {
    if (running_.size() < kMaxRunning) {
        running_.push_back(decode);
        return Admission::run;
    }
    if (waiting_.size() < kMaxWaiting) {
        waiting_.push_back(decode);
        return Admission::wait;
    }
    return Admission::refuse;
}

std::optional<std::uint64_t> Schedule::end(std::uint64_t decode) {
    // A waiting decode held no running place, so its leaving lets nothing else start.
    if (auto waiting = std::find(waiting_.begin(), waiting_.end(), decode);
        waiting != waiting_.end()) {
        waiting_.erase(waiting);
        return std::nullopt;
    }
    auto running = std::find(running_.begin(), running_.end(), decode);
    // An unknown number, such as one refused or already ended, changes nothing.
    if (running == running_.end()) {
        return std::nullopt;
    }
    running_.erase(running);
    if (waiting_.empty()) {
        return std::nullopt;
    }
    const std::uint64_t next = waiting_.front();
    waiting_.erase(waiting_.begin());
    // Counted as running before the caller learns of it; the caller has to start it and later end
    // it too.
    running_.push_back(next);
    return next;
}

std::size_t Schedule::running() const noexcept {
    return running_.size();
}

std::size_t Schedule::waiting() const noexcept {
    return waiting_.size();
}

}  // namespace keluna::shell::bridge::decoding
