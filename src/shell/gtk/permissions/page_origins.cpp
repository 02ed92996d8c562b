#include "shell/gtk/permissions/page_origins.hpp"

#include "shell/features/site_permissions.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/page_scripts.hpp"
#include "url/url.hpp"

namespace keluna::shell::gtk {

PageOrigins::PageOrigins(WebKitUserContentManager* content) : content_(ref_object(content)) {
    webkit_user_content_manager_register_script_message_handler(
        content, features::kFrameOriginHandler, features::kFrameOriginWorld);
    add_page_script(content, features::frame_origin_script(), false, features::kFrameOriginWorld);
    const std::string signal =
        std::string("script-message-received::") + features::kFrameOriginHandler;
    connections_.connect(content, signal.c_str(), G_CALLBACK(&PageOrigins::on_frame), this);
}

PageOrigins::~PageOrigins() {
    connections_.disconnect_all();
    webkit_user_content_manager_unregister_script_message_handler(
        content_.get(), features::kFrameOriginHandler, features::kFrameOriginWorld);
}

void PageOrigins::attach(WebKitWebView* view) {
    connections_.connect(view, "load-changed", G_CALLBACK(&PageOrigins::on_load_changed), this);
}

void PageOrigins::on_frame(WebKitUserContentManager*, JSCValue* origin, gpointer self) {
    guarded("noting a frame's origin", [&] {
        auto* origins = static_cast<PageOrigins*>(self);
        g_autofree char* text = jsc_value_is_string(origin) ? jsc_value_to_string(origin) : nullptr;
        // Anything but the page's own origin counts, an opaque one ("null") and a report that
        // is no text included: it can only refuse more.
        if (text == nullptr || origins->page_origin_.empty() || origins->page_origin_ != text) {
            origins->other_origin_frames_ = true;
        }
    });
}

void PageOrigins::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    guarded("noting the page's origin", [&] {
        if (event != WEBKIT_LOAD_COMMITTED) {
            return;
        }
        auto* origins = static_cast<PageOrigins*>(self);
        const char* uri = webkit_web_view_get_uri(view);
        origins->page_address_ = uri != nullptr ? uri : "";
        origins->page_origin_ = url::origin_of(origins->page_address_);
        // The frames of the page that went went with it; those of this one report from now.
        origins->other_origin_frames_ = false;
    });
}

}  // namespace keluna::shell::gtk
