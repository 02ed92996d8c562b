// The downloads of this session in one place: one entry in the window with the latest download
// and its progress, a count, and the list with "Open" and "Show in folder" for what was saved.
// Only the model; which downloads are saved, and where, is decided elsewhere and not here.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keluna::shell::features {

enum class DownloadState { in_progress, saved, failed };

struct DownloadEntry {
    std::uint64_t id = 0;
    std::string name;  // the file's name, as saved when it was saved
    DownloadState state = DownloadState::in_progress;
    std::optional<double> fraction;  // 0 to 1 while in progress, once the engine can tell
    std::string path;                // the saved file
    std::chrono::steady_clock::time_point finished_at;
};

class DownloadList {
public:
    using Clock = std::chrono::steady_clock;

    // How long a finished download still covers the page: long enough to read its name and
    // reach "Open", short enough not to hide the page.
    static constexpr std::chrono::seconds kCoversPageFor{5};
    // Entries kept for the list; past that the oldest finished ones leave it.
    static constexpr std::size_t kLimit = 100;

    // A download the window saves has started; its id for the calls below.
    std::uint64_t started(std::string name);
    // Calls for an id that is not (or no longer) listed, or for a finished download, change
    // nothing and return false.
    bool progressed(std::uint64_t id, double fraction);
    bool saved(std::uint64_t id, std::string name, std::string path, Clock::time_point now);
    bool failed(std::uint64_t id, Clock::time_point now);

    // Newest first.
    [[nodiscard]] const std::vector<DownloadEntry>& entries() const { return entries_; }
    // The download the entry in the window shows: the one started last.
    [[nodiscard]] const DownloadEntry* latest() const;
    // All of this session's downloads, those that left the list included.
    [[nodiscard]] std::size_t count() const { return count_; }
    [[nodiscard]] std::size_t in_progress() const;

    // Whether the latest download shows over the page: while any download runs, and for
    // kCoversPageFor after the last one finished.
    [[nodiscard]] bool covers_page(Clock::time_point now) const;
    // When covers_page turns false by itself (a timer's due time); nullopt when it does not.
    [[nodiscard]] std::optional<Clock::time_point> uncovers_at() const;

    // The file behind "Open" and "Show in folder": saved entries only.
    [[nodiscard]] std::optional<std::string> saved_file(std::uint64_t id) const;

private:
    DownloadEntry* find(std::uint64_t id);

    std::vector<DownloadEntry> entries_;
    std::uint64_t next_id_ = 1;
    std::size_t count_ = 0;
};

// The line for an entry, in the person's language: "Downloading “invoice.pdf” (45%)", "Saved
// “invoice.pdf”", "Could not download “invoice.pdf”".
[[nodiscard]] std::string download_summary(const DownloadEntry& entry);
// "1 download", "3 downloads", in the person's language.
[[nodiscard]] std::string download_count_text(std::size_t count);
// What the list says when no program opened a saved file ("Open") or showed its folder
// ("Show in folder"): "No program opened “invoice.pdf”", "No program showed the folder
// “Downloads”".
[[nodiscard]] std::string nothing_opened_text(std::string_view file_name);
[[nodiscard]] std::string nothing_showed_text(std::string_view folder_name);

}  // namespace keluna::shell::features
