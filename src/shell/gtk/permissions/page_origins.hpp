// Where the window's page comes from, as permission requests need it. WebKitGTK names neither
// the frame nor the origin of a permission request, so the shell keeps two facts of its own:
// - the origin of the top-level page that can ask, which is the page the engine last committed:
//   the view's address changes as soon as a load starts, while the page shown until the commit
//   (another site's, say) is still the one that asks;
// - whether a frame of another origin is or was in that page, which a page may have given its
//   location, camera or microphone. A script of the shell's own, in a script world that no page
//   can reach, reports each frame's document as it starts, before any script of the frame: a
//   frame's report reaches the shell before any request of that frame.
#pragma once

#include <webkit/webkit.h>

#include <string>

#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/glib/signal.hpp"

namespace keluna::shell::gtk {

class PageOrigins {
public:
    // Made on the web view's content manager before the view's first load, so that no frame's
    // document starts without the report.
    explicit PageOrigins(WebKitUserContentManager* content);
    ~PageOrigins();
    PageOrigins(const PageOrigins&) = delete;
    PageOrigins& operator=(const PageOrigins&) = delete;

    // The view, once it is made: its commits start a new page.
    void attach(WebKitWebView* view);

    // The address of the top-level page that can ask (empty before the first commit).
    [[nodiscard]] const std::string& page_address() const { return page_address_; }
    // Whether a frame of another origin than that page's is or was in it.
    [[nodiscard]] bool other_origin_frames() const { return other_origin_frames_; }

private:
    static void on_frame(WebKitUserContentManager* content, JSCValue* origin, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

    GObjectPtr<WebKitUserContentManager> content_;
    std::string page_address_;
    std::string page_origin_;
    bool other_origin_frames_ = false;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
