// The window has no address bar, and its title never changes: a page of another host that the
// portal sends the window to (a payment provider, say) would otherwise look like the portal.
// While the top-level page is not on the portal's origin, a bar above it names the page's host
// and offers to open the page in the browser or to go back to the portal.
#include <string>

#include "shell/gtk/guard.hpp"
#include "shell/gtk/internal.hpp"

namespace keluna::shell::gtk {
namespace {

struct Bar {
    WindowRecord* record = nullptr;
    GObjectPtr<WebKitWebView> view;  // outlives the record while the window is torn down
    GtkWidget* box = nullptr;
    GtkWidget* host = nullptr;
};

// What the bar says about the address: its host, or the scheme for an address without one.
std::string describe(const url::Url& page) {
    std::string text;
    if (page.scheme() == "http") {
        text = "Not secure \u2014 ";
    }
    const auto host = page.host();
    if (host && !host->empty()) {
        text += *host;
        if (const auto port = page.port()) {
            text += ':' + std::to_string(*port);
        }
    } else {
        text += page.scheme();
        text += ':';
    }
    return text;
}

void update(Bar& bar) {
    const char* uri = webkit_web_view_get_uri(bar.record->view.get());
    auto page = url::parse(uri != nullptr ? uri : "");
    // Nothing shown yet, or a blank page between loads: no one to name.
    const bool other =
        page && page->href() != "about:blank" && page->origin() != bar.record->home_origin;
    if (other) {
        gtk_label_set_text(GTK_LABEL(bar.host), describe(*page).c_str());
    }
    gtk_widget_set_visible(bar.box, other);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer bar) {
    guarded("showing the page's host", [&] {
        if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) {
            update(*static_cast<Bar*>(bar));
        }
    });
}

void on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer bar) {
    guarded("showing the page's host", [&] {
        // While a load is provisional the address is the one being loaded, not the page shown:
        // the commit decides. Changes within a page (history state, fragment) count at once.
        if (!webkit_web_view_is_loading(view)) {
            update(*static_cast<Bar*>(bar));
        }
    });
}

void on_open_in_browser(GtkButton*, gpointer bar_pointer) {
    guarded("opening the page in the browser", [&] {
        auto& bar = *static_cast<Bar*>(bar_pointer);
        const char* uri = webkit_web_view_get_uri(bar.record->view.get());
        auto page = url::parse(uri != nullptr ? uri : "");
        if (page && bar.record->new_window_hook != nullptr) {
            // The same road as a page's request for a new window: the external opener.
            (void)bar.record->new_window_hook(std::move(*page));
        }
    });
}

void on_back_home(GtkButton*, gpointer bar_pointer) {
    guarded("going back to the portal", [&] {
        auto& bar = *static_cast<Bar*>(bar_pointer);
        webkit_web_view_load_uri(bar.record->view.get(), bar.record->home_address.c_str());
    });
}

}  // namespace

void attach_other_host_bar(WindowRecord& record) {
    auto* bar = new Bar;
    bar->record = &record;
    bar->view = ref_object(record.view.get());
    bar->box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_add_css_class(bar->box, "toolbar");
    gtk_widget_set_margin_start(bar->box, 8);
    gtk_widget_set_margin_end(bar->box, 8);
    bar->host = gtk_label_new("");
    gtk_label_set_ellipsize(GTK_LABEL(bar->host), PANGO_ELLIPSIZE_START);
    gtk_label_set_xalign(GTK_LABEL(bar->host), 0);
    gtk_widget_set_hexpand(bar->host, TRUE);
    GtkWidget* open = gtk_button_new_with_label("Open in Browser");
    const std::string home_label = "Back to " + record.app->settings().product_name;
    GtkWidget* back = gtk_button_new_with_label(home_label.c_str());
    gtk_box_append(GTK_BOX(bar->box), bar->host);
    gtk_box_append(GTK_BOX(bar->box), open);
    gtk_box_append(GTK_BOX(bar->box), back);
    gtk_widget_set_visible(bar->box, FALSE);
    gtk_box_append(record.bars, bar->box);

    g_signal_connect(open, "clicked", G_CALLBACK(on_open_in_browser), bar);
    g_signal_connect(back, "clicked", G_CALLBACK(on_back_home), bar);
    g_signal_connect(record.view.get(), "load-changed", G_CALLBACK(on_load_changed), bar);
    g_signal_connect(record.view.get(), "notify::uri", G_CALLBACK(on_uri_changed), bar);
    // The bar's state goes with its widget, which the window destroys after the record may
    // be gone: the handlers are disconnected through the bar's own reference on the view.
    g_object_set_data_full(G_OBJECT(bar->box), "keluna-other-host-bar", bar, [](gpointer p) {
        auto* bar = static_cast<Bar*>(p);
        g_signal_handlers_disconnect_by_data(bar->view.get(), bar);
        delete bar;
    });
}

}  // namespace keluna::shell::gtk
