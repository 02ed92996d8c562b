// The window's downloads in one place: one entry in the lower right corner of the page with the
// latest download and its progress, and a count that opens the list of this session's
// downloads, each saved one with "Open" and "Show in folder". The entry covers the page while
// a download runs and for a few seconds after the last one ends; "Show Downloads" brings it
// back until it is closed.
#pragma once

#include <gtk/gtk.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "shell/features/download_list.hpp"
#include "shell/gtk/glib/actions.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/glib/signal.hpp"

namespace keluna::shell::gtk {

struct WindowParts;

class DownloadNotices {
public:
    using RowId = std::uint64_t;

    // The entry goes into `overlay` when the first download does. The programs that open
    // saved files get `user_umask`.
    DownloadNotices(GtkOverlay*& overlay, mode_t user_umask);
    DownloadNotices(const DownloadNotices&) = delete;
    DownloadNotices& operator=(const DownloadNotices&) = delete;
    ~DownloadNotices();

    RowId add(const std::string& name);
    // Each does nothing for a download the list no longer holds.
    void progress(RowId id, double fraction);
    void saved(RowId id, const std::string& name, const std::string& path);
    void failed(RowId id);

    // Shows the entry with its list open, until the person closes it.
    void show_list();
    // Says in a download's row what became of its "Open" or "Show in folder".
    void say(RowId id, const std::string& text);

private:
    struct Row;
    GtkWidget* entry();
    void add_row(RowId id);
    void update_row(RowId id);
    // Shows what the list holds and whether the entry covers the page.
    void update(bool list_closing = false);
    void close();

    static void on_close(GtkButton* button, gpointer self);
    static void on_list_closed(GtkPopover* popover, gpointer self);
    static gboolean on_uncover(gpointer self);

    GtkOverlay*& overlay_;
    const mode_t user_umask_;
    features::DownloadList list_;
    // Built with the first download; they belong to the overlay.
    GtkWidget* entry_ = nullptr;
    GtkLabel* latest_ = nullptr;
    GtkProgressBar* progress_ = nullptr;
    GtkMenuButton* count_ = nullptr;
    GtkListBox* rows_ = nullptr;
    std::map<RowId, Row> row_widgets_;
    bool pinned_ = false;     // shown by "Show Downloads"
    bool dismissed_ = false;  // closed while it covered the page, until the next download
    guint uncover_source_ = 0;
    // The list's style, for as long as the list is.
    GObjectPtr<GtkCssProvider> style_;
    // What launches that end later find the list by, while it lives.
    std::shared_ptr<DownloadNotices*> alive_;
    Connections connections_;
};

// "Show Downloads" in the window's menu.
class ShowDownloads {
public:
    ShowDownloads(WindowParts& parts, DownloadNotices& notices);
    ShowDownloads(const ShowDownloads&) = delete;
    ShowDownloads& operator=(const ShowDownloads&) = delete;

private:
    static void on_show(GSimpleAction* action, GVariant* parameter, gpointer self);

    DownloadNotices& notices_;  // the window's downloads', which outlive this
    FeatureActions actions_;
};

}  // namespace keluna::shell::gtk
