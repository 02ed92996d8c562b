#include "shell/gtk/features/host_bar.hpp"

#include "shell/features/host_bar.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/links/schemes.hpp"
#include "shell/text/i18n.hpp"

namespace keluna::shell::gtk {

OtherHostBar::OtherHostBar(WindowParts& parts, PageLoads& loads)
    : view_(parts.view),
      home_origin_(parts.home_origin),
      home_address_(parts.home_address),
      loads_(loads),
      box_(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8)),
      host_(gtk_label_new("")) {
    gtk_widget_add_css_class(box_, "toolbar");
    gtk_widget_set_margin_start(box_, 8);
    gtk_widget_set_margin_end(box_, 8);
    // The text is short enough already (a long host is cut in the middle): Pango must not cut
    // "Not secure" or either end of the host.
    gtk_label_set_ellipsize(GTK_LABEL(host_), PANGO_ELLIPSIZE_NONE);
    gtk_label_set_xalign(GTK_LABEL(host_), 0);
    gtk_widget_set_hexpand(host_, TRUE);
    GtkWidget* open = gtk_button_new_with_label(_("Open in Browser"));
    // TRANSLATORS: the button that loads the portal again; {product} is the application's
    // name, "KELUNA".
    const std::string home_label =
        text::fill(_("Back to {product}"), {{"product", parts.settings.product_name}});
    GtkWidget* back = gtk_button_new_with_label(home_label.c_str());
    gtk_box_append(GTK_BOX(box_), host_);
    gtk_box_append(GTK_BOX(box_), open);
    gtk_box_append(GTK_BOX(box_), back);
    gtk_widget_set_visible(box_, FALSE);
    gtk_box_append(parts.bars, box_);

    connections_.connect(open, "clicked", G_CALLBACK(&OtherHostBar::on_open_in_browser), this);
    connections_.connect(back, "clicked", G_CALLBACK(&OtherHostBar::on_back_home), this);
    connections_.connect(view_, "load-changed", G_CALLBACK(&OtherHostBar::on_load_changed), this);
    connections_.connect(view_, "notify::uri", G_CALLBACK(&OtherHostBar::on_uri_changed), this);
}

void OtherHostBar::update() {
    const char* uri = webkit_web_view_get_uri(view_);
    if (uri == nullptr) {
        gtk_widget_set_visible(box_, FALSE);
        return;
    }
    auto page = url::parse(uri);
    if (!page) {
        return;  // nothing new to say: the bar keeps naming the page it named
    }
    if (!shown_ || shown_->href() != page->href()) {
        // A page without a site of its own (about:blank, a blob: that names none) is the doing
        // of the last page that had one.
        if (shown_ && shown_->origin() != "null") {
            creator_ = std::move(shown_);
        }
        shown_ = *page;
    }
    const auto text = features::host_bar_text(*page, creator_ ? &*creator_ : nullptr, home_origin_);
    if (text) {
        gtk_label_set_text(GTK_LABEL(host_), text->c_str());
    }
    gtk_widget_set_visible(box_, text.has_value());
}

void OtherHostBar::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    guarded("showing the page's host", [&] {
        if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) {
            static_cast<OtherHostBar*>(self)->update();
        }
    });
}

void OtherHostBar::on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer self) {
    guarded("showing the page's host", [&] {
        // While a load is provisional the address is the one being loaded, not the page shown:
        // the commit decides. Changes within a page (history state, fragment) count at once.
        if (!webkit_web_view_is_loading(view)) {
            static_cast<OtherHostBar*>(self)->update();
        }
    });
}

void OtherHostBar::on_open_in_browser(GtkButton*, gpointer self) {
    guarded("opening the page in the browser", [&] {
        auto* bar = static_cast<OtherHostBar*>(self);
        const char* uri = webkit_web_view_get_uri(bar->view_);
        auto page = url::parse(uri != nullptr ? uri : "");
        if (page && links::is_web_scheme(page->scheme())) {
            bar->loads_.open_in_browser(std::move(*page));
        } else if (bar->creator_) {
            // A page the browser could not load by its address (about:, blob:, data:): the
            // site the bar names instead.
            bar->loads_.open_in_browser(*bar->creator_);
        }
    });
}

void OtherHostBar::on_back_home(GtkButton*, gpointer self) {
    guarded("going back to the portal", [&] {
        auto* bar = static_cast<OtherHostBar*>(self);
        bar->loads_.load(bar->home_address_);
    });
}

}  // namespace keluna::shell::gtk
