/*
 * Puts a row over the page for each download and turns it from a progress bar into a saved or
 * failed text. The id that add returns is the caller's only handle: later calls look the row up by
 * it and find nothing once it is closed. A row stays after its download ends, until its close
 * button is clicked. Button handlers carry the row's address, which holds because the list owns
 * each row through a pointer.
 */
#include "shell/gtk/features/download_notice.hpp"

#include <gio/gio.h>

#include "shell/gtk/guard.hpp"

namespace keluna::shell::gtk {
namespace {

void open_default_for(const char* uri) {
    g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, nullptr, nullptr);
}

void on_show_in_folder_reply(GObject* bus, GAsyncResult* result, gpointer folder_uri) {
    // Owns the string that show_in_folder gave up, so it is freed whether or not the fallback
    // needs it.
    g_autofree char* uri = static_cast<char*>(folder_uri);
    guarded("showing a download in its folder", [&] {
        g_autoptr(GError) error = nullptr;
        // Any error gives a null reply, a missing service as well as no answer within the 5000 ms
        // of the call.
        g_autoptr(GVariant) reply =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        if (reply == nullptr) {
            // No file manager on the bus: the folder itself goes to its default handler.
            open_default_for(uri);
        }
    });
}

// The file manager shows the file selected in its folder; without one, the folder opens.
void show_in_folder(const std::string& path, const std::string& folder) {
    // Both URIs are made up front, since the second is needed in the fallback. A path that is not
    // absolute gives null, and then nothing is opened.
    g_autofree char* file_uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    g_autofree char* folder_uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
    if (file_uri == nullptr || folder_uri == nullptr) {
        return;
    }
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) {
        open_default_for(folder_uri);
        return;
    }
    const char* items[] = {file_uri, nullptr};
    // The folder's URI passes to the reply handler; stealing it leaves null here, so it is not
    // freed twice. The file's URI is copied into the message and may be freed on return.
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems",
                           g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           5000, nullptr, on_show_in_folder_reply, g_steal_pointer(&folder_uri));
}

}  // namespace

struct DownloadNotices::Row {
    // Needed by the close button, as only the owner can take the row out of its list.
    DownloadNotices* notices;
    RowId id;
    GtkWidget* box;  // belongs to the column
    GtkWidget* label;
    GtkWidget* progress;
    std::string path;    // once saved
    std::string folder;  // once saved
    Connections connections;

    // The row is gone when close returns, so nothing after that call may use it.
    static void on_close(GtkButton*, gpointer row) {
        guarded("closing a download notice", [&] {
            auto* self = static_cast<Row*>(row);
            self->notices->close(*self);  // frees the row
        });
    }
    // The path is set before this button is made in saved, so it is filled in by the time of a
    // click.
    static void on_open(GtkButton*, gpointer row) {
        guarded("opening a download", [&] {
            g_autofree char* uri =
                g_filename_to_uri(static_cast<Row*>(row)->path.c_str(), nullptr, nullptr);
            if (uri != nullptr) {
                open_default_for(uri);
            }
        });
    }
    static void on_show_in_folder(GtkButton*, gpointer row) {
        guarded("showing a download in its folder", [&] {
            auto* self = static_cast<Row*>(row);
            show_in_folder(self->path, self->folder);
        });
    }
};

// Keeps a reference to the window's overlay pointer, which is first read in column() and so may be
// set after this.
DownloadNotices::DownloadNotices(GtkOverlay*& overlay) : overlay_(overlay) {}

// Defined here, where Row is complete: destroying the list of unique_ptr needs the full type,
// which the header only declares.
DownloadNotices::~DownloadNotices() = default;

// Made once, for the first row. It is aligned to the bottom, so it grows upwards as rows are
// appended.
GtkWidget* DownloadNotices::column() {
    if (column_ == nullptr) {
        column_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
        gtk_widget_set_halign(column_, GTK_ALIGN_END);
        gtk_widget_set_valign(column_, GTK_ALIGN_END);
        gtk_widget_set_margin_end(column_, 12);
        gtk_widget_set_margin_bottom(column_, 12);
        gtk_overlay_add_overlay(overlay_, column_);
    }
    return column_;
}

DownloadNotices::RowId DownloadNotices::add(const std::string& name) {
    // On the heap from the start: the close button gets this address before the row enters the
    // list, and moving the pointer there does not move the row.
    auto row = std::make_unique<Row>();
    row->notices = this;
    // Ids count up from 1 and are not reused, so late progress for a closed row 1 cannot reach row
    // 2.
    row->id = next_id_++;
    row->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_widget_add_css_class(row->box, "osd");
    gtk_widget_add_css_class(row->box, "toolbar");
    gtk_widget_set_size_request(row->box, 320, -1);
    GtkWidget* top = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    row->label = gtk_label_new(("Downloading \u201C" + name + "\u201D").c_str());
    gtk_label_set_ellipsize(GTK_LABEL(row->label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_widget_set_hexpand(row->label, TRUE);
    gtk_label_set_xalign(GTK_LABEL(row->label), 0);
    GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic");
    gtk_widget_set_tooltip_text(close, "Close");
    gtk_button_set_has_frame(GTK_BUTTON(close), FALSE);
    row->connections.connect(close, "clicked", G_CALLBACK(&Row::on_close), row.get());
    gtk_box_append(GTK_BOX(top), row->label);
    gtk_box_append(GTK_BOX(top), close);
    row->progress = gtk_progress_bar_new();
    gtk_box_append(GTK_BOX(row->box), top);
    gtk_box_append(GTK_BOX(row->box), row->progress);
    gtk_box_append(GTK_BOX(column()), row->box);
    // Read before the move below, which leaves the local pointer null.
    const RowId id = row->id;
    rows_.push_back(std::move(row));
    return id;
}

// The pointer is good only until the row is closed, so callers look it up anew each time and do
// not keep it.
DownloadNotices::Row* DownloadNotices::find(RowId id) {
    for (auto& row : rows_) {
        if (row->id == id) {
            return row.get();
        }
    }
    return nullptr;
}

// The widget leaves the column first, while the row still holds its pointer. Removing the list
// entry then destroys the row, and the reference passed in ends with it.
void DownloadNotices::close(Row& row) {
    gtk_box_remove(GTK_BOX(column_), row.box);
    rows_.remove_if([&row](const auto& entry) { return entry.get() == &row; });
}

void DownloadNotices::progress(RowId id, double fraction) {
    if (Row* row = find(id)) {
        // The bar takes a share from 0 to 1: 0.25 fills a quarter.
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(row->progress), fraction);
    }
}

// Call it once for a row, since each call appends its own pair of buttons.
void DownloadNotices::saved(RowId id, const std::string& name, const std::string& path,
                            const std::string& folder) {
    Row* row = find(id);
    if (row == nullptr) {
        return;
    }
    // Stored before the buttons exist, because their handlers read both from the row.
    row->path = path;
    row->folder = folder;
    gtk_label_set_text(GTK_LABEL(row->label), ("Saved \u201C" + name + "\u201D").c_str());
    gtk_widget_set_visible(row->progress, FALSE);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    GtkWidget* open = gtk_button_new_with_label("Open");
    GtkWidget* show = gtk_button_new_with_label("Show in folder");
    row->connections.connect(open, "clicked", G_CALLBACK(&Row::on_open), row);
    row->connections.connect(show, "clicked", G_CALLBACK(&Row::on_show_in_folder), row);
    gtk_box_append(GTK_BOX(buttons), open);
    gtk_box_append(GTK_BOX(buttons), show);
    gtk_box_append(GTK_BOX(row->box), buttons);
}

// The name is passed in again because the row does not keep it. No buttons are added, as there is
// no file to open.
void DownloadNotices::failed(RowId id, const std::string& name) {
    if (Row* row = find(id)) {
        gtk_label_set_text(GTK_LABEL(row->label),
                           ("Could not download \u201C" + name + "\u201D").c_str());
        gtk_widget_set_visible(row->progress, FALSE);
    }
}

}  // namespace keluna::shell::gtk
