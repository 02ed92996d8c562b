/*
 * Shows the store's remembered answers in a window that is built when asked for and listed anew
 * after the store changes. The application's action opens the window, or raises it when it is
 * already open. A row's button asks the store to forget one answer; the store's listener then
 * queues an idle refill instead of touching the list at once. A null window_ means closed, and a
 * weak reference on the window brings the state back to that when GTK finalises it.
 */
#include "shell/gtk/permissions/dialog.hpp"

#include <array>

#include "shell/gtk/dialog_parts.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/permissions/store.hpp"
#include "shell/text/i18n.hpp"

namespace keluna::shell::gtk {

SitePermissionsDialog::SitePermissionsDialog(GtkApplication* application,
                                             SitePermissionStore& store)
    : application_(application),
      store_(store),
      actions_(G_ACTION_MAP(application),
               std::to_array<GActionEntry>({{"site-permissions",
                                             &SitePermissionsDialog::on_open,
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             {}}}),
               this) {
    // Every change shows, another shell's read with the file among them.
    listening_ = store_.listen([this](const auto&) { refill_soon(); });
}

// Cuts the ways back into this object before its members go. The listener is first, since a change
// heard later could queue another idle call after the pending one was removed.
SitePermissionsDialog::~SitePermissionsDialog() {
    store_.stop_listening(listening_);
    if (refill_source_ != 0) {
        g_source_remove(refill_source_);
    }
    rows_.clear();
    if (window_ != nullptr) {
        // Dropped before the destroy: the weak notification would otherwise run closed() from
        // inside this destructor.
        g_object_weak_unref(G_OBJECT(window_), &SitePermissionsDialog::on_window_gone, this);
        gtk_window_destroy(window_);
    }
}

void SitePermissionsDialog::open() {
    if (window_ != nullptr) {
        gtk_window_present(window_);
        return;
    }
    window_ = GTK_WINDOW(gtk_window_new());
    GtkWindow* window = window_;
    gtk_window_set_title(window, _("Site Permissions"));
    gtk_window_set_default_size(window, 520, 320);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_destroy_with_parent(window, TRUE);
    // Asked for before the new window joins the application, so that the answer cannot be this
    // window itself. With no active window it is null, and the dialog has no parent.
    gtk_window_set_transient_for(window, gtk_application_get_active_window(application_));
    gtk_window_set_application(window, application_);

    GtkWidget* content = dialog_content(12);
    GtkWidget* about = gtk_label_new(
        _("What the portal asked for and what you answered. After a reset, the portal asks "
          "again the next time it needs it."));
    gtk_label_set_wrap(GTK_LABEL(about), TRUE);
    gtk_label_set_xalign(GTK_LABEL(about), 0);
    list_ = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 6));
    GtkWidget* scrolled = gtk_scrolled_window_new();
    // No sideways scrolling: a long origin is shortened in its label instead, and the list scrolls
    // up and down.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_widget_set_vexpand(scrolled, TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), GTK_WIDGET(list_));
    gtk_box_append(GTK_BOX(content), about);
    gtk_box_append(GTK_BOX(content), scrolled);
    gtk_window_set_child(window, content);

    // Escape closes it, as it does a dialog.
    close_on_escape(window);

    // Runs however the window is closed, so that window_ and list_ do not go on pointing at freed
    // widgets.
    g_object_weak_ref(G_OBJECT(window), &SitePermissionsDialog::on_window_gone, this);
    fill();
    gtk_window_present(window);
}

// Makes the whole list again from the store. list_ must be live: open() has just built it, and
// on_refill() checks window_ first.
void SitePermissionsDialog::fill() {
    // The rows go before their buttons, because a button's handler is given a pointer to its Row.
    rows_.clear();
    while (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(list_))) {
        gtk_box_remove(list_, child);
    }
    const auto entries = store_.permissions().entries();
    if (entries.empty()) {
        GtkWidget* none = gtk_label_new(_("No answers are remembered."));
        gtk_widget_add_css_class(none, "dim-label");
        gtk_label_set_xalign(GTK_LABEL(none), 0);
        gtk_box_append(list_, none);
        return;
    }
    for (const features::SitePermissions::Entry& entry : entries) {
        const std::string text(features::decision_text(entry.kind, entry.decision));
        GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
        GtkWidget* labels = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
        gtk_widget_set_hexpand(labels, TRUE);
        GtkWidget* origin = gtk_label_new(entry.origin.c_str());
        gtk_label_set_xalign(GTK_LABEL(origin), 0);
        gtk_label_set_ellipsize(GTK_LABEL(origin), PANGO_ELLIPSIZE_MIDDLE);
        GtkWidget* decision = gtk_label_new(text.c_str());
        gtk_label_set_xalign(GTK_LABEL(decision), 0);
        gtk_widget_add_css_class(decision, "dim-label");
        gtk_box_append(GTK_BOX(labels), origin);
        gtk_box_append(GTK_BOX(labels), decision);
        GtkWidget* reset = gtk_button_new_with_label(_("Reset"));
        gtk_widget_set_valign(reset, GTK_ALIGN_CENTER);
        // Heard as what it resets: every row's button says "Reset".
        const std::string name = features::reset_text(entry.kind, entry.origin);
        // The -1 ends the variable list of properties.
        gtk_accessible_update_property(GTK_ACCESSIBLE(reset), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       name.c_str(), -1);
        gtk_box_append(GTK_BOX(line), labels);
        gtk_box_append(GTK_BOX(line), reset);
        gtk_box_append(list_, line);
        // A std::list leaves a Row at its address while later ones are added, so the pointer given
        // to the handler holds until rows_ is cleared. A vector would move its rows as it grows.
        Row& row = rows_.emplace_back(this, entry.origin, entry.kind);
        row.connections.connect(reset, "clicked", G_CALLBACK(&SitePermissionsDialog::on_reset),
                                &row);
    }
}

// Forgets the pointers without using them: the window, and the list in it, are already gone when
// the weak notification comes.
void SitePermissionsDialog::closed() {
    rows_.clear();
    list_ = nullptr;
    window_ = nullptr;
}

void SitePermissionsDialog::on_open(GSimpleAction*, GVariant*, gpointer self) {
    guarded("showing the site permissions",
            [&] { static_cast<SitePermissionsDialog*>(self)->open(); });
}

void SitePermissionsDialog::on_reset(GtkButton* button, gpointer data) {
    guarded("resetting a site permission", [&] {
        auto* row = static_cast<Row*>(data);
        SitePermissionsDialog* dialog = row->dialog;
        // Keeps the button from being pressed again before the idle refill replaces it.
        gtk_widget_set_sensitive(GTK_WIDGET(button), FALSE);
        // The list is made again once the button's click is over: it frees the button's row.
        dialog->store_.forget(row->origin, row->kind);
    });
}

// Changes that come close together share one refill: three before the main loop is idle queue one
// call, as the second and third find refill_source_ set. While the window is closed nothing is
// queued, since open() fills the list itself.
void SitePermissionsDialog::refill_soon() {
    if (window_ && refill_source_ == 0) {
        refill_source_ = g_idle_add(&SitePermissionsDialog::on_refill, this);
    }
}

gboolean SitePermissionsDialog::on_refill(gpointer self) {
    guarded("listing the site permissions", [&] {
        auto* dialog = static_cast<SitePermissionsDialog*>(self);
        // Cleared before the refill, so that a later change can queue a new call and the
        // destructor does not remove a source that has ended.
        dialog->refill_source_ = 0;
        // The window may have been closed between the queueing and this call.
        if (dialog->window_ != nullptr) {
            dialog->fill();
        }
    });
    return G_SOURCE_REMOVE;
}

void SitePermissionsDialog::on_window_gone(gpointer self, GObject*) {
    guarded("closing the site permissions",
            [&] { static_cast<SitePermissionsDialog*>(self)->closed(); });
}

}  // namespace keluna::shell::gtk
