// "Site Permissions…" in the application menu: the remembered answers to the portal's requests,
// each with "Reset", after which the next request of that kind asks again.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <list>
#include <string>

#include "shell/features/site_permissions.hpp"
#include "shell/gtk/glib/actions.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/glib/signal.hpp"

namespace keluna::shell::gtk {

class SitePermissionStore;

class SitePermissionsDialog {
public:
    SitePermissionsDialog(GtkApplication* application, SitePermissionStore& store);
    ~SitePermissionsDialog();
    SitePermissionsDialog(const SitePermissionsDialog&) = delete;
    SitePermissionsDialog& operator=(const SitePermissionsDialog&) = delete;

private:
    struct Row {
        SitePermissionsDialog* dialog;
        std::string origin;
        features::RememberedKind kind;
        Connections connections;
    };

    void open();
    void fill();
    // The list is made again once the handler that changed it has returned.
    void refill_soon();
    void closed();

    static void on_open(GSimpleAction* action, GVariant* parameter, gpointer self);
    static void on_reset(GtkButton* button, gpointer row);
    static void on_window_gone(gpointer self, GObject* window);
    static gboolean on_refill(gpointer self);

    GtkApplication* application_;  // owns this dialog's owner
    SitePermissionStore& store_;   // the application's, which outlives this
    // While it is open. GTK's list of windows holds it, and nothing else does: closing it
    // (its ×, Escape) destroys it, and a reference kept here would keep it from going (GTK 4
    // finalises a destroyed window, and only then says so, when its last reference goes).
    GtkWindow* window_ = nullptr;
    GtkBox* list_ = nullptr;  // belongs to the window
    std::list<Row> rows_;
    guint refill_source_ = 0;
    std::size_t listening_ = 0;
    FeatureActions actions_;
};

}  // namespace keluna::shell::gtk
