// The bridge's webviews.* requests: one web view per window, labelled as its window.
#include "shell/gtk/bridge/engine.hpp"
#include "shell/gtk/bridge/host.hpp"

namespace keluna::shell::gtk {

// An explicit empty array makes the answer [] and not null when there are no windows. The
// arguments are ignored.
Result<GtkEngine::Json> GtkEngine::webview_list(const Arguments&) {
    Json views = Json::array();
    for (const auto& window : host_.windows.all()) {
        views.push_back(Json{{"label", window->label()}, {"window", window->label()}});
    }
    return views;
}

// Maps the view's own corner (0, 0) into window coordinates: with just a menu bar 30 pixels high
// above it, the answer is (0, 30).
Result<GtkEngine::Json> GtkEngine::webview_position(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) -> Result<Json> {
        graphene_point_t origin{};
        graphene_point_t in_window{};
        if (!gtk_widget_compute_point(GTK_WIDGET(r.view()), GTK_WIDGET(r.gtk_window()), &origin,
                                      &in_window)) {
            return Error{"the web view is not in its window"};
        }
        return json_point(in_window.x, in_window.y);
    });
}

Result<GtkEngine::Json> GtkEngine::webview_size(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) {
        GtkWidget* view = GTK_WIDGET(r.view());
        return json_size(gtk_widget_get_width(view), gtk_widget_get_height(view));
    });
}

Result<GtkEngine::Json> GtkEngine::toggle_devtools(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) {
        WebKitWebView* view = r.view();
        WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
        // An inspector that has not been opened has no web view of its own, so this picks between
        // closing and showing. The answer is the state after the toggle.
        if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
            webkit_web_inspector_close(inspector);
            return Json(false);
        }
        // Developer extras must be on before the inspector can show, hence the order; closing it
        // leaves the setting on.
        webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), TRUE);
        webkit_web_inspector_show(inspector);
        return Json(true);
    });
}

}  // namespace keluna::shell::gtk
