// The window's notices of downloads: a column in the lower right corner of the page, a row for
// each download with its progress, then "Open" and "Show in folder" once it is saved.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "shell/gtk/signal.hpp"

namespace keluna::shell::gtk {

class DownloadNotices {
public:
    using RowId = std::uint64_t;

    // The column goes into `overlay` when the first row does.
    explicit DownloadNotices(GtkOverlay*& overlay);
    DownloadNotices(const DownloadNotices&) = delete;
    DownloadNotices& operator=(const DownloadNotices&) = delete;
    ~DownloadNotices();

    RowId add(const std::string& name);
    // Each does nothing once the person has closed the row.
    void progress(RowId id, double fraction);
    void saved(RowId id, const std::string& name, const std::string& path,
               const std::string& folder);
    void failed(RowId id, const std::string& name);

private:
    struct Row;
    Row* find(RowId id);
    void close(Row& row);
    GtkWidget* column();

    GtkOverlay*& overlay_;
    GtkWidget* column_ = nullptr;  // belongs to the overlay
    std::list<std::unique_ptr<Row>> rows_;
    RowId next_id_ = 1;
};

}  // namespace keluna::shell::gtk
