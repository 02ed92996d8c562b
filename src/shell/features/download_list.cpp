/*
 * Keeps the session's downloads in a vector, newest first, and words them for display. An entry
 * begins in started, and progressed, saved and failed reach it through find, which yields running
 * entries alone, so the first saved or failed is final. Whether the page is covered is worked out
 * from states and finish times on each call; the caller passes in the time.
 */
#include "shell/features/download_list.hpp"

#include <algorithm>
#include <cmath>

#include "shell/text/i18n.hpp"

namespace keluna::shell::features {

std::uint64_t DownloadList::started(std::string name) {
    const std::uint64_t id = next_id_++;
    DownloadEntry entry;
    entry.id = id;
    entry.name = std::move(name);
    entries_.insert(entries_.begin(), std::move(entry));
    ++count_;
    // The new entry is still running, so it is never the one removed. At most one entry leaves per
    // start, and none while all are running, so the list can be longer than kLimit.
    if (entries_.size() > kLimit) {
        // The oldest finished entry leaves; a running one stays, as its notice would.
        const auto oldest_finished = std::find_if(
            entries_.rbegin(), entries_.rend(),
            [](const DownloadEntry& e) { return e.state != DownloadState::in_progress; });
        if (oldest_finished != entries_.rend()) {
            // A reverse iterator's base() is one element further on: for the entry at index 4 it
            // gives index 5. Stepping on first makes it index 4.
            entries_.erase(std::next(oldest_finished).base());
        }
    }
    return id;
}

// The pointer leads into entries_ and holds until the next insertion or removal, so callers use it
// at once and don't keep it.
DownloadEntry* DownloadList::find(std::uint64_t id) {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [id](const DownloadEntry& e) { return e.id == id; });
    if (it == entries_.end() || it->state != DownloadState::in_progress) {
        return nullptr;
    }
    return &*it;
}

bool DownloadList::progressed(std::uint64_t id, double fraction) {
    DownloadEntry* entry = find(id);
    // NaN would pass through clamp unchanged, and download_summary could not convert it to an int.
    if (entry == nullptr || std::isnan(fraction)) {
        return false;
    }
    entry->fraction = std::clamp(fraction, 0.0, 1.0);
    return true;
}

bool DownloadList::saved(std::uint64_t id, std::string name, std::string path,
                         Clock::time_point now) {
    DownloadEntry* entry = find(id);
    if (entry == nullptr) {
        return false;
    }
    entry->state = DownloadState::saved;
    entry->name = std::move(name);
    entry->path = std::move(path);
    entry->fraction = 1.0;
    entry->finished_at = now;
    return true;
}

bool DownloadList::failed(std::uint64_t id, Clock::time_point now) {
    DownloadEntry* entry = find(id);
    if (entry == nullptr) {
        return false;
    }
    entry->state = DownloadState::failed;
    entry->finished_at = now;
    return true;
}

const DownloadEntry* DownloadList::latest() const {
    return entries_.empty() ? nullptr : &entries_.front();
}

std::size_t DownloadList::in_progress() const {
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(),
        [](const DownloadEntry& e) { return e.state == DownloadState::in_progress; }));
}

std::optional<DownloadList::Clock::time_point> DownloadList::uncovers_at() const {
    if (entries_.empty() || in_progress() > 0) {
        return std::nullopt;
    }
    // Nothing is running here, so finished_at is set in all entries. The list is in order of
    // start, not of finish: if the older of two ends at second 20 and the newer at 12, the page is
    // uncovered at 25.
    const auto last = std::max_element(entries_.begin(), entries_.end(),
                                       [](const DownloadEntry& a, const DownloadEntry& b) {
                                           return a.finished_at < b.finished_at;
                                       });
    return last->finished_at + kCoversPageFor;
}

bool DownloadList::covers_page(Clock::time_point now) const {
    // Asked first because uncovers_at gives nullopt both for running downloads and for an empty
    // list, and the two need opposite answers.
    if (in_progress() > 0) {
        return true;
    }
    const auto until = uncovers_at();
    // The due time itself no longer counts as covered, so a timer that fires exactly then finds
    // the page uncovered.
    return until && now < *until;
}

std::optional<std::string> DownloadList::saved_file(std::uint64_t id) const {
    for (const auto& entry : entries_) {
        if (entry.id == id && entry.state == DownloadState::saved) {
            return entry.path;
        }
    }
    return std::nullopt;
}

std::string download_summary(const DownloadEntry& entry) {
    const std::string_view file = entry.name;
    switch (entry.state) {
        case DownloadState::in_progress:
            if (entry.fraction) {
                // Rounded down, so that 0.999 reads 99 and 100 waits for the full fraction.
                const int percent = static_cast<int>(std::floor(*entry.fraction * 100));
                // TRANSLATORS: {file} is the name of the file, {percent} how much of it has
                // come, a number from 0 to 100.
                return text::fill(_("Downloading \u201C{file}\u201D ({percent}%)"),
                                  {{"file", file}, {"percent", std::to_string(percent)}});
            }
            return text::fill(_("Downloading \u201C{file}\u201D"), {{"file", file}});
        case DownloadState::saved:
            return text::fill(_("Saved \u201C{file}\u201D"), {{"file", file}});
        case DownloadState::failed:
            return text::fill(_("Could not download \u201C{file}\u201D"), {{"file", file}});
    }
    return std::string(file);
}

std::string download_count_text(std::size_t count) {
    // TRANSLATORS: the number of files downloaded in this session, on the button that opens
    // their list.
    return text::fill(ngettext("{count} download", "{count} downloads", count),
                      {{"count", std::to_string(count)}});
}

std::string nothing_opened_text(std::string_view file_name) {
    // TRANSLATORS: said in the downloads list when "Open" found no program for the file.
    return text::fill(_("No program opened \u201C{file}\u201D"), {{"file", file_name}});
}

std::string nothing_showed_text(std::string_view folder_name) {
    // TRANSLATORS: said in the downloads list when "Show in folder" found no program.
    return text::fill(_("No program showed the folder \u201C{folder}\u201D"),
                      {{"folder", folder_name}});
}

}  // namespace keluna::shell::features
