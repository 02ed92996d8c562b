/*
 * Shows the session's downloads as one entry over the page, with a pop-up that holds a row for
 * each. The model in list_ is changed first; the row widgets and then the entry are redrawn from
 * it, with row ids tying the two together. The entry's visibility is decided in update alone, from
 * the menu's pin, the model's covering time and the open pop-up. Signal handlers and the timer
 * carry raw addresses, so the destructor undoes them, while launches that may end later carry a
 * weak pointer and a row id.
 */
#include "shell/gtk/features/download_list.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "shell/gtk/app/processes.hpp"
#include "shell/gtk/close_button.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/window_parts.hpp"
#include "shell/text/i18n.hpp"

namespace keluna::shell::gtk {
namespace {

using Clock = features::DownloadList::Clock;

// The list takes the pop-up's own colours, as its other parts do (dark on the entry's dark
// "osd" style, and in a dark theme): a list box would draw a view's background of its own,
// white rows in a dark pop-up.
constexpr char kListStyle[] =
    "list.keluna-downloads, list.keluna-downloads > row { background: none; color: inherit; }";

// `data` is the folder to open when no file manager shows the file in it.
void on_show_in_folder_reply(GObject* bus, GAsyncResult* result, gpointer data) {
    // Taken over before the guarded part, so that the request made with new in show_in_folder is
    // freed on each path.
    const std::unique_ptr<FileToOpen> folder(static_cast<FileToOpen*>(data));
    guarded("showing a download in its folder", [&] {
        g_autoptr(GError) error = nullptr;
        // A null reply stands for every kind of error: no such service, a refused call, or no
        // answer within the 5000 ms given with the call.
        g_autoptr(GVariant) reply =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        if (reply == nullptr) {
            // No file manager on the bus: the folder itself goes to its default program.
            open_with_default_program(std::move(*folder));
        }
    });
}

// The file manager shows the file selected in its folder; without one, the folder opens with
// its default program; `nothing_showed` is called when neither does.
void show_in_folder(const std::string& path, const std::string& folder, mode_t user_umask,
                    std::function<void()> nothing_showed) {
    // The bus method and the fallback both take URIs, not paths. The conversion gives null for a
    // path that is not absolute, and then there is nothing to launch, so the callback runs at
    // once.
    g_autofree char* file_uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    g_autofree char* folder_uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
    if (file_uri == nullptr || folder_uri == nullptr) {
        nothing_showed();
        return;
    }
    // This waits for the shared session connection. Dropping the reference at the end of the
    // function does not end the call below, which holds its own until the reply.
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) {
        open_with_default_program({folder_uri, user_umask, std::move(nothing_showed)});
        return;
    }
    // The "^as" format reads up to the null at the end and copies the strings, so the URIs may be
    // freed when this function returns.
    const char* items[] = {file_uri, nullptr};
    // The callback moves into a heap object that the reply handler owns. The handler runs on a
    // timeout too, so the object is not left behind.
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems",
                           g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           5000, nullptr, on_show_in_folder_reply,
                           new FileToOpen{folder_uri, user_umask, std::move(nothing_showed)});
}

}  // namespace

// One download in the list.
struct DownloadNotices::Row {
    // The owner keeps this row in its map, so the pointer holds for as long as the row does.
    DownloadNotices* notices;
    // Key of both the widget map and the model. The handlers look the saved path up by it at the
    // click, so the row keeps no copy that could go stale.
    RowId id;
    GtkWidget* row;   // belongs to the list
    GtkWidget* line;  // the row's line: its text, then its buttons
    GtkLabel* label;
    GtkLabel* status;  // what became of "Open" or "Show in folder", when nothing opened
    // Keeps a second update of a saved row from adding another pair of buttons.
    bool has_buttons = false;
    Connections connections;

    // Says in the row, once the launch has failed, that nothing opened: the callback knows the
    // row by its id and finds the list only while it still lives.
    std::function<void()> say_later(std::string text) const {
        // Everything is captured by value, never the row itself: the row may be dropped from the
        // list before the launch ends.
        return [alive = std::weak_ptr<DownloadNotices*>(notices->alive_), id = id,
                text = std::move(text)] {
            // The shared pointer owns only a cell with the list's address, so locking it does not
            // keep the list alive. It tells whether the destructor has run, which is enough as
            // long as both happen on the same thread.
            if (const auto notices = alive.lock()) {
                (*notices)->say(id, text);
            }
        };
    }

    static void on_open(GtkButton*, gpointer self) {
        guarded("opening a download", [&] {
            auto* row = static_cast<Row*>(self);
            // With no saved file under this id in the model, the click does nothing.
            if (auto path = row->notices->list_.saved_file(row->id)) {
                g_autofree char* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
                // Only for the message shown if nothing opens; the launch itself uses the URI.
                g_autofree char* name = g_path_get_basename(path->c_str());
                if (uri != nullptr) {
                    open_with_default_program(
                        {uri, row->notices->user_umask_,
                         row->say_later(features::nothing_opened_text(name))});
                }
            }
        });
    }
    static void on_show_in_folder(GtkButton*, gpointer self) {
        guarded("showing a download in its folder", [&] {
            auto* row = static_cast<Row*>(self);
            if (const auto path = row->notices->list_.saved_file(row->id)) {
                // Saved files are named inside the download folder.
                g_autofree char* folder = g_path_get_dirname(path->c_str());
                // The message names just the last part: for /data/Downloads/a.pdf the folder is
                // /data/Downloads and its name here is Downloads.
                g_autofree char* folder_name = g_path_get_basename(folder);
                show_in_folder(*path, folder, row->notices->user_umask_,
                               row->say_later(features::nothing_showed_text(folder_name)));
            }
        });
    }
};

// The overlay is held as a reference to the window's pointer and first read in entry(), so the
// pointer may still be unset here but must be set before the first add.
DownloadNotices::DownloadNotices(GtkOverlay*& overlay, mode_t user_umask)
    : overlay_(overlay),
      user_umask_(user_umask),
      alive_(std::make_shared<DownloadNotices*>(this)) {}

// The pending timer and the connected signals carry this object's address, so they go before the
// members do. The style is registered for the whole display, which would otherwise keep applying
// it after the list is gone.
DownloadNotices::~DownloadNotices() {
    connections_.disconnect_all();
    if (uncover_source_ != 0) {
        g_source_remove(uncover_source_);
    }
    if (style_) {
        gtk_style_context_remove_provider_for_display(gdk_display_get_default(),
                                                      GTK_STYLE_PROVIDER(style_.get()));
    }
}

// Can be called long after the click, so a row that has since left the list is skipped. The status
// label starts hidden and takes no room until there is a text for it.
void DownloadNotices::say(RowId id, const std::string& text) {
    const auto row = row_widgets_.find(id);
    if (row == row_widgets_.end()) {
        return;
    }
    gtk_label_set_text(row->second.status, text.c_str());
    gtk_widget_set_visible(GTK_WIDGET(row->second.status), TRUE);
}

// Builds the widgets at the first call and returns the same entry afterwards. Until then the
// widget pointers are null, which update takes as nothing to draw.
GtkWidget* DownloadNotices::entry() {
    if (entry_ != nullptr) {
        return entry_;
    }
    entry_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_widget_add_css_class(entry_, "osd");
    gtk_widget_add_css_class(entry_, "toolbar");
    gtk_widget_set_size_request(entry_, 320, -1);
    gtk_widget_set_halign(entry_, GTK_ALIGN_END);
    gtk_widget_set_valign(entry_, GTK_ALIGN_END);
    gtk_widget_set_margin_end(entry_, 12);
    gtk_widget_set_margin_bottom(entry_, 12);

    GtkWidget* top = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    latest_ = GTK_LABEL(gtk_label_new(""));
    // Shortening in the middle keeps both ends of the summary readable.
    gtk_label_set_ellipsize(latest_, PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_xalign(latest_, 0);
    gtk_widget_set_hexpand(GTK_WIDGET(latest_), TRUE);
    count_ = GTK_MENU_BUTTON(gtk_menu_button_new());
    gtk_widget_set_tooltip_text(GTK_WIDGET(count_), _("This session's downloads"));
    GtkWidget* close = close_button(_("Close"));
    gtk_box_append(GTK_BOX(top), GTK_WIDGET(latest_));
    gtk_box_append(GTK_BOX(top), GTK_WIDGET(count_));
    gtk_box_append(GTK_BOX(top), close);
    progress_ = GTK_PROGRESS_BAR(gtk_progress_bar_new());
    gtk_box_append(GTK_BOX(entry_), top);
    gtk_box_append(GTK_BOX(entry_), GTK_WIDGET(progress_));

    rows_ = GTK_LIST_BOX(gtk_list_box_new());
    gtk_list_box_set_selection_mode(rows_, GTK_SELECTION_NONE);
    gtk_widget_add_css_class(GTK_WIDGET(rows_), "keluna-downloads");
    // The provider applies to each widget on the display, so its selectors name the class set just
    // above. Without a display the list keeps the theme's look.
    if (GdkDisplay* display = gdk_display_get_default(); display != nullptr && !style_) {
        style_ = adopt_object(gtk_css_provider_new());
        gtk_css_provider_load_from_data(style_.get(), kListStyle, -1);
        gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(style_.get()),
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    GtkWidget* scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    // The pop-up grows with its rows up to the limit below and scrolls from there: rows 200 pixels
    // high get 200, rows 900 high get 360.
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scrolled), TRUE);
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scrolled), 360);
    gtk_scrolled_window_set_min_content_width(GTK_SCROLLED_WINDOW(scrolled), 380);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), GTK_WIDGET(rows_));
    GtkWidget* list = gtk_popover_new();
    // The entry sits at the bottom of the page: the list opens upwards.
    gtk_popover_set_position(GTK_POPOVER(list), GTK_POS_TOP);
    gtk_popover_set_child(GTK_POPOVER(list), scrolled);
    // The button owns the pop-up from here on and opens it on a click; update asks the button for
    // it instead of keeping a pointer.
    gtk_menu_button_set_popover(count_, list);

    connections_.connect(close, "clicked", G_CALLBACK(&DownloadNotices::on_close), this);
    // The open list may be all that keeps the entry visible, so its closing has to lead to a new
    // decision.
    connections_.connect(list, "closed", G_CALLBACK(&DownloadNotices::on_list_closed), this);
    gtk_overlay_add_overlay(overlay_, entry_);
    return entry_;
}

DownloadNotices::RowId DownloadNotices::add(const std::string& name) {
    // The order matters: the model must know the id before add_row fills in the text, and entry()
    // must have made the list box that the row goes into.
    const RowId id = list_.started(name);
    entry();
    dismissed_ = false;
    add_row(id);
    // The list keeps the newest; rows of downloads it let go leave with them.
    for (auto row = row_widgets_.begin(); row != row_widgets_.end();) {
        // The model decides which downloads stay, so the rows are checked against it rather than
        // counted.
        const bool listed = std::ranges::any_of(
            list_.entries(), [&](const features::DownloadEntry& e) { return e.id == row->first; });
        if (listed) {
            ++row;
        } else {
            // The widget goes first, since erasing destroys the row that holds its pointer. The
            // erase returns the next position, which keeps the loop valid.
            gtk_list_box_remove(rows_, row->second.row);
            row = row_widgets_.erase(row);
        }
    }
    update();
    return id;
}

void DownloadNotices::add_row(RowId id) {
    // Elements of a std::map do not move when others come or go, so the row's address, given to
    // its buttons in update_row, holds until this id is erased.
    auto [entry, added] = row_widgets_.try_emplace(id);
    Row& row = entry->second;
    row.notices = this;
    row.id = id;
    row.row = gtk_list_box_row_new();
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row.row), FALSE);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    gtk_widget_set_margin_top(box, 4);
    gtk_widget_set_margin_bottom(box, 4);
    // The text and buttons share this line, while the status has its own below, where a long
    // message can wrap over the full width.
    row.line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    row.label = GTK_LABEL(gtk_label_new(""));
    gtk_label_set_ellipsize(row.label, PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_width_chars(row.label, 24);
    gtk_label_set_xalign(row.label, 0);
    gtk_widget_set_hexpand(GTK_WIDGET(row.label), TRUE);
    gtk_box_append(GTK_BOX(row.line), GTK_WIDGET(row.label));
    row.status = GTK_LABEL(gtk_label_new(""));
    gtk_label_set_xalign(row.status, 0);
    gtk_label_set_wrap(row.status, TRUE);
    gtk_widget_set_visible(GTK_WIDGET(row.status), FALSE);
    gtk_box_append(GTK_BOX(box), row.line);
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(row.status));
    gtk_list_box_row_set_child(GTK_LIST_BOX_ROW(row.row), box);
    // The newest download comes first.
    gtk_list_box_prepend(rows_, row.row);
    // Sets the label, which is empty until now; it needs the row in the map and the id in the
    // model.
    update_row(id);
}

// Redraws a row from its entry in the model. The id must be in both; if either has let it go,
// nothing happens.
void DownloadNotices::update_row(RowId id) {
    const auto row = row_widgets_.find(id);
    const auto& entries = list_.entries();
    const auto entry = std::ranges::find_if(
        entries, [id](const features::DownloadEntry& e) { return e.id == id; });
    if (row == row_widgets_.end() || entry == entries.end()) {
        return;
    }
    Row& widgets = row->second;
    gtk_label_set_text(widgets.label, features::download_summary(*entry).c_str());
    // The buttons come only with the saved state, so a running or failed download has none to
    // click.
    if (entry->state == features::DownloadState::saved && !widgets.has_buttons) {
        widgets.has_buttons = true;
        GtkWidget* box = widgets.line;
        GtkWidget* open = gtk_button_new_with_label(_("Open"));
        GtkWidget* show = gtk_button_new_with_label(_("Show in folder"));
        widgets.connections.connect(open, "clicked", G_CALLBACK(&Row::on_open), &widgets);
        widgets.connections.connect(show, "clicked", G_CALLBACK(&Row::on_show_in_folder), &widgets);
        gtk_box_append(GTK_BOX(box), open);
        gtk_box_append(GTK_BOX(box), show);
    }
}

// The widgets are redrawn only when the model's result is true; a refused change costs no redraw.
void DownloadNotices::progress(RowId id, double fraction) {
    if (list_.progressed(id, fraction)) {
        update_row(id);
        update();
    }
}

// The end time comes from the same clock that update compares with when it works out how long the
// entry still covers the page.
void DownloadNotices::saved(RowId id, const std::string& name, const std::string& path) {
    if (list_.saved(id, name, path, Clock::now())) {
        update_row(id);
        update();
    }
}

void DownloadNotices::failed(RowId id) {
    if (list_.failed(id, Clock::now())) {
        update_row(id);
        update();
    }
}

void DownloadNotices::show_list() {
    if (list_.latest() == nullptr) {
        return;  // nothing downloaded in this session: no entry to show
    }
    // The pin is applied before the pop-up opens, because a pop-up cannot show from a button that
    // is hidden. The button exists here: the model gets its first entry in add, which also builds
    // the widgets.
    pinned_ = true;
    update();
    gtk_menu_button_popup(count_);
}

// Called after each change that can alter the entry. With `list_closing` the pop-up counts as
// closed whatever its visible flag says at that moment.
void DownloadNotices::update(bool list_closing) {
    const features::DownloadEntry* latest = list_.latest();
    if (entry_ == nullptr || latest == nullptr) {
        return;
    }
    gtk_label_set_text(latest_, features::download_summary(*latest).c_str());
    // The bar follows the latest download only; an older one still running shows in its own row.
    const bool running = latest->state == features::DownloadState::in_progress;
    gtk_widget_set_visible(GTK_WIDGET(progress_), running);
    gtk_progress_bar_set_fraction(progress_, latest->fraction.value_or(0.0));
    gtk_menu_button_set_label(count_, features::download_count_text(list_.count()).c_str());

    // Read once, so that the covering test and the wait below are judged at the same moment.
    const auto now = Clock::now();
    const bool covers = !dismissed_ && list_.covers_page(now);
    const bool list_open =
        !list_closing && gtk_widget_get_visible(GTK_WIDGET(gtk_menu_button_get_popover(count_)));
    // One reason is enough: after the covering time ends, an entry that is not pinned still stays
    // while its list is open, so the list does not vanish under the pointer.
    gtk_widget_set_visible(entry_, pinned_ || covers || list_open);

    // At most one timer is pending. The id is cleared as the source is removed, so it cannot be
    // removed twice.
    if (uncover_source_ != 0) {
        g_source_remove(std::exchange(uncover_source_, 0));
    }
    const auto uncovers = list_.uncovers_at();
    if (covers && uncovers) {
        // Rounded up so that the timer does not fire early: with 2.3 ms left it waits 3 ms, where
        // 2 ms could find the page still covered.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*uncovers - now);
        // A time already past gives a negative wait, which as an unsigned number would be huge: -1
        // would become 4294967295 ms, about 49 days. Zero fires at the next chance instead.
        uncover_source_ = g_timeout_add(static_cast<guint>(std::max<std::int64_t>(wait.count(), 0)),
                                        &DownloadNotices::on_uncover, this);
    }
}

// Both flags change before the pop-up goes down, because its "closed" signal runs update too and
// must already see them.
void DownloadNotices::close() {
    pinned_ = false;
    dismissed_ = true;
    gtk_menu_button_popdown(count_);
    update();
}

void DownloadNotices::on_close(GtkButton*, gpointer self) {
    guarded("closing the downloads", [&] { static_cast<DownloadNotices*>(self)->close(); });
}

// The pin is left alone: closing just the list does not hide an entry brought up from the menu.
void DownloadNotices::on_list_closed(GtkPopover*, gpointer self) {
    guarded("closing the list of downloads",
            [&] { static_cast<DownloadNotices*>(self)->update(true); });
}

gboolean DownloadNotices::on_uncover(gpointer self) {
    guarded("uncovering the page", [&] {
        auto* notices = static_cast<DownloadNotices*>(self);
        // The return value below removes this source, so its id is cleared first; update would
        // otherwise remove it itself. A new timer that update starts keeps its own id.
        notices->uncover_source_ = 0;
        notices->update();
    });
    return G_SOURCE_REMOVE;
}

// The action takes no parameter and has no state. Its handler gets this object's address, so the
// object must stay where it is.
ShowDownloads::ShowDownloads(WindowParts& parts, DownloadNotices& notices)
    : notices_(notices),
      actions_(parts.actions,
               std::to_array<GActionEntry>(
                   {{"show-downloads", &ShowDownloads::on_show, nullptr, nullptr, nullptr, {}}}),
               this) {}

void ShowDownloads::on_show(GSimpleAction*, GVariant*, gpointer self) {
    guarded("showing the downloads",
            [&] { static_cast<ShowDownloads*>(self)->notices_.show_list(); });
}

}  // namespace keluna::shell::gtk
