// The window has no address bar, and its title never changes: a page of another host that the
// portal sends the window to (a payment provider, say) would otherwise look like the portal.
// While the top-level page is not on the portal's origin, a bar above it names the page's host
// (shell/features/host_bar.hpp words it) and offers to open the page in the browser or to go
// back to the portal.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <optional>
#include <string>

#include "shell/gtk/glib/signal.hpp"
#include "shell/gtk/window_parts.hpp"
#include "url/url.hpp"

namespace keluna::shell::gtk {

class OtherHostBar {
public:
    // "Open in Browser" hands the page shown to the browser through `loads`, and "Back to" is
    // the shell's own load there.
    OtherHostBar(WindowParts& parts, PageLoads& loads);
    OtherHostBar(const OtherHostBar&) = delete;
    OtherHostBar& operator=(const OtherHostBar&) = delete;

private:
    void update();

    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_uri_changed(WebKitWebView* view, GParamSpec* property, gpointer self);
    static void on_open_in_browser(GtkButton* button, gpointer self);
    static void on_back_home(GtkButton* button, gpointer self);

    WebKitWebView* view_;  // the window's, which outlives its features
    std::string home_origin_;
    std::string home_address_;
    PageLoads& loads_;
    std::optional<url::Url> shown_;    // the page the bar last spoke of
    std::optional<url::Url> creator_;  // the last page before it that had a site
    GtkWidget* box_;                   // belongs to the window's bars
    GtkWidget* host_;                  // likewise
    Connections connections_;
};

}  // namespace keluna::shell::gtk
