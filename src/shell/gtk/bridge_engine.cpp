/*
 * Answers a page's bridge requests about windows, web views and directories, and builds the
 * handlers that carry events back to the page. A request arrives as an action name with arguments;
 * unless it is a list, the engine first finds the window it is meant for, then reads GTK's state
 * and answers in JSON. Positions that GTK does not give come from the x11 functions and are scaled
 * to application pixels here. The engine holds the record of the window that sent the request,
 * which serves as the default target and as the receiver of events.
 */
#include "shell/gtk/bridge_engine.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "shell/gtk/bridge_x11.hpp"

namespace keluna::shell::gtk {
namespace {

using Json = nlohmann::json;
using bridge::Arguments;
using bridge::paths::BaseDirectory;

// Takes doubles because positions scaled down from device pixels can have fractions.
Json point(double x, double y) {
    return Json{{"x", x}, {"y", y}};
}
Json size(double width, double height) {
    return Json{{"width", width}, {"height", height}};
}

// Text from GTK (monitor names, titles) as a JSON value: null when absent.
Json text_or_null(const char* text) {
    // A null pointer cannot be turned into JSON text, so it becomes JSON null here; a title that
    // is empty but set stays "".
    return text == nullptr ? Json(nullptr) : Json(text);
}

// The lower limit of 1 protects the divisions by this value in the position and size requests.
int scale_of(GtkWindow* window) {
    return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window)));
}

// Null in gives null out, which lets callers hand over a failed lookup untested. The geometry is
// in GDK's application pixels, so it can be compared with the scaled positions of windows on a
// display with one scale.
Json monitor_json(GdkMonitor* monitor) {
    if (monitor == nullptr) {
        return Json(nullptr);
    }
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor, &geometry);
    const char* name = gdk_monitor_get_connector(monitor);
    // The connector names the output, so two screens of one model stay distinct; the model is
    // second choice, and a monitor with neither has a null name.
    if (name == nullptr) {
        name = gdk_monitor_get_model(monitor);
    }
    return Json{{"name", text_or_null(name)},
                {"position", point(geometry.x, geometry.y)},
                {"size", size(geometry.width, geometry.height)},
                {"scale_factor", gdk_monitor_get_scale_factor(monitor)}};
}

// The display's monitors, each with a reference the caller drops.
std::vector<GObjectPtr<GdkMonitor>> monitors_of(GdkDisplay* display) {
    std::vector<GObjectPtr<GdkMonitor>> monitors;
    GListModel* list = gdk_display_get_monitors(display);
    const guint count = g_list_model_get_n_items(list);
    for (guint i = 0; i < count; ++i) {
        // The list model gives away a reference with the item, and adopt_object takes it over
        // without adding one. The vector then releases it when the caller is done.
        monitors.push_back(adopt_object(static_cast<GdkMonitor*>(g_list_model_get_item(list, i))));
    }
    return monitors;
}

std::string lower(std::string text) {
    // Going through unsigned char keeps bytes above 127 from reaching std::tolower as negative
    // numbers, for which it is undefined.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The prefer-dark setting decides by itself when it is on; otherwise the ending of the theme name
// does. "Yaru-dark" becomes "yaru-dark" and gives "dark", and "Yaru" gives "light". The name is
// lowered first so that "-Dark" counts too.
std::string theme_of(GtkWindow* window) {
    GtkSettings* settings =
        gtk_settings_get_for_display(gtk_widget_get_display(GTK_WIDGET(window)));
    if (settings == nullptr) {
        return "light";
    }
    gboolean prefer_dark = FALSE;
    // Receives a copy that belongs to this function, freed on each way out by g_autofree.
    g_autofree char* theme_name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &theme_name, nullptr);
    const std::string name = lower(theme_name != nullptr ? theme_name : "");
    const bool dark = prefer_dark != FALSE || name.ends_with("-dark") || name.ends_with(":dark");
    return dark ? "dark" : "light";
}

// `what` is the subject of the message, so callers pass a phrase such as "the window's position".
Error not_on_this_display(std::string_view what) {
    return Error{std::string(what) + " is not known on this windowing system"};
}

// Serves the requests of one sender window. It refers to the application without owning it, so the
// application must outlive the engine, and it shares ownership of the sender's record.
class GtkEngine final : public bridge::Engine {
public:
    GtkEngine(ShellApp& app, std::shared_ptr<WindowRecord> sender, std::string world)
        : app_(app), sender_(std::move(sender)), world_(std::move(world)) {}

    // Handles the list first, since it concerns no single window and its arguments are not read.
    // The target is resolved before the other actions are compared, so a request with both an
    // unknown label and an unknown action reports the label.
    Result<Json> window_request(std::string_view action, const Arguments& args) override {
        if (action == "list") {
            Json labels = Json::array();
            for (const auto& record : app_.window_records()) {
                labels.push_back(record->label);
            }
            return labels;
        }
        // The shared pointer held here keeps the record alive while the raw window and view
        // pointers taken from it are in use.
        auto record = target(args);
        if (!record) {
            return record.error();
        }
        GtkWindow* window = record.value()->window.get();
        GtkWidget* widget = GTK_WIDGET(window);
        // Read once for the two answers that GTK has no window getter for: minimised and kept
        // above.
        const GdkToplevelState state = toplevel_state(window);

        if (action == "scale_factor") {
            return Json(scale_of(window));
        }
        // "Inner" is the content area: the web view, below the menu bar.
        GtkWidget* view = GTK_WIDGET(record.value()->view.get());
        if (action == "inner_position") {
            return inner_position(window, view);
        }
        // Both answers come from the same frame rectangle, so one function serves them and the
        // flag picks the part.
        if (action == "outer_position" || action == "outer_size") {
            return outer(window, action == "outer_position");
        }
        // The view's size is in application pixels already and is not divided by the scale. It is
        // 0 by 0 before the first layout.
        if (action == "inner_size") {
            return size(gtk_widget_get_width(view), gtk_widget_get_height(view));
        }
        if (action == "title") {
            return text_or_null(gtk_window_get_title(window));
        }
        if (action == "theme") {
            return Json(theme_of(window));
        }
        if (action == "is_fullscreen") {
            return Json(gtk_window_is_fullscreen(window) != FALSE);
        }
        if (action == "is_minimised") {
            return Json((state & GDK_TOPLEVEL_STATE_MINIMIZED) != 0);
        }
        if (action == "is_maximised") {
            return Json(gtk_window_is_maximized(window) != FALSE);
        }
        if (action == "is_focused") {
            return Json(gtk_window_is_active(window) != FALSE);
        }
        if (action == "is_decorated") {
            return Json(gtk_window_get_decorated(window) != FALSE);
        }
        if (action == "is_resizable" || action == "is_maximisable") {
            // A window that cannot be resized cannot be maximised either.
            return Json(gtk_window_get_resizable(window) != FALSE);
        }
        if (action == "is_minimisable") {
            // GTK offers no way to forbid it.
            return Json(true);
        }
        if (action == "is_closable") {
            return Json(gtk_window_get_deletable(window) != FALSE);
        }
        // The widget's own visible flag: a minimised window keeps it, so this does not tell
        // whether the person can see the window.
        if (action == "is_visible") {
            return Json(gtk_widget_get_visible(widget) != FALSE);
        }
        if (action == "is_enabled") {
            return Json(gtk_widget_get_sensitive(widget) != FALSE);
        }
        if (action == "is_always_on_top") {
            return Json((state & GDK_TOPLEVEL_STATE_ABOVE) != 0);
        }
        if (action == "current_monitor") {
            // A window that is not realised has no surface, and its monitor is then null and not
            // an error.
            GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
            return surface == nullptr ? Json(nullptr)
                                      : monitor_json(gdk_display_get_monitor_at_surface(
                                            gtk_widget_get_display(widget), surface));
        }
        if (action == "primary_monitor") {
            return primary_monitor(gtk_widget_get_display(widget));
        }
        if (action == "monitor_from_point") {
            return monitor_from_point(gtk_widget_get_display(widget), args);
        }
        if (action == "available_monitors") {
            Json monitors = Json::array();
            // The vector of monitors lives until the loop ends, and monitor_json copies the
            // values, so the references can be dropped afterwards.
            for (const auto& monitor : monitors_of(gtk_widget_get_display(widget))) {
                monitors.push_back(monitor_json(monitor.get()));
            }
            return monitors;
        }
        if (action == "cursor_position") {
            const auto pointer = x11::pointer(gtk_widget_get_display(widget));
            if (!pointer) {
                return not_on_this_display("the cursor position");
            }
            // As a double, the scale keeps fractions: a pointer at 601 with scale 2 is at 300.5.
            // The scale is that of the target window, not of the monitor under the pointer.
            const double scale = scale_of(window);
            return point(pointer->x / scale, pointer->y / scale);
        }
        if (action == "activity_name" || action == "scene_identifier") {
            // Neither exists on this system.
            return Json(nullptr);
        }
        if (action == "toggle_maximise") {
            // Decided on the present state, and answered with null because the window manager may
            // apply the change later or not at all.
            if (gtk_window_is_maximized(window)) {
                gtk_window_unmaximize(window);
            } else {
                gtk_window_maximize(window);
            }
            return Json(nullptr);
        }
        return Error{"unknown windows request"};
    }

    // Same shape as window_request: the list needs no target, and the other actions resolve one
    // first.
    Result<Json> webview_request(std::string_view action, const Arguments& args) override {
        if (action == "list") {
            Json views = Json::array();
            for (const auto& record : app_.window_records()) {
                // A window has one web view, so its label serves for both fields.
                views.push_back(Json{{"label", record->label}, {"window", record->label}});
            }
            return views;
        }
        auto record = target(args);
        if (!record) {
            return record.error();
        }
        WebKitWebView* view = record.value()->view.get();
        if (action == "position") {
            // Zero-initialised, so this is the view's top left corner, which the call below
            // expresses in the window's coordinates. Under a menu bar 30 pixels high, with nothing
            // else around it, the view is at (0, 30).
            graphene_point_t origin{};
            graphene_point_t in_window{};
            if (!gtk_widget_compute_point(GTK_WIDGET(view),
                                          GTK_WIDGET(record.value()->window.get()), &origin,
                                          &in_window)) {
                return Error{"the web view is not in its window"};
            }
            return point(in_window.x, in_window.y);
        }
        if (action == "size") {
            return size(gtk_widget_get_width(GTK_WIDGET(view)),
                        gtk_widget_get_height(GTK_WIDGET(view)));
        }
        if (action == "toggle_devtools") {
            WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
            // The inspector has no web view of its own before it is opened, which tells whether to
            // close or show it. The returned flag is the state after the call: false for closed,
            // true for shown.
            if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
                webkit_web_inspector_close(inspector);
                return Json(false);
            }
            // The inspector needs developer extras, so they are turned on before it is shown. They
            // stay on after it is closed.
            webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), TRUE);
            webkit_web_inspector_show(inspector);
            return Json(true);
        }
        return Error{"unknown webviews request"};
    }

    // Splits the directories in two kinds. The base ones have a value in GLib whether or not the
    // environment sets them, and return at once. The user's special folders may not be configured,
    // so they leave the switch with a path that can be null and a word for the error. GLib owns
    // the strings, and the result is a copy.
    Result<std::string> base_directory(BaseDirectory directory) override {
        const char* path = nullptr;
        const char* what = "";
        switch (directory) {
            case BaseDirectory::home:
                return std::string(g_get_home_dir());
            case BaseDirectory::config:
                return std::string(g_get_user_config_dir());
            case BaseDirectory::data:
                return std::string(g_get_user_data_dir());
            case BaseDirectory::cache:
                return std::string(g_get_user_cache_dir());
            case BaseDirectory::state:
                return std::string(g_get_user_state_dir());
            case BaseDirectory::runtime:
                // GLib falls back to the cache directory when XDG_RUNTIME_DIR is not set, so this
                // can be the same path as the cache.
                return std::string(g_get_user_runtime_dir());
            case BaseDirectory::temp:
                return std::string(g_get_tmp_dir());
            case BaseDirectory::desktop:
                path = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
                what = "desktop";
                break;
            case BaseDirectory::documents:
                path = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
                what = "documents";
                break;
            case BaseDirectory::downloads:
                path = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
                what = "downloads";
                break;
            case BaseDirectory::music:
                path = g_get_user_special_dir(G_USER_DIRECTORY_MUSIC);
                what = "music";
                break;
            case BaseDirectory::pictures:
                path = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
                what = "pictures";
                break;
            case BaseDirectory::public_share:
                path = g_get_user_special_dir(G_USER_DIRECTORY_PUBLIC_SHARE);
                what = "public";
                break;
            case BaseDirectory::templates:
                path = g_get_user_special_dir(G_USER_DIRECTORY_TEMPLATES);
                what = "templates";
                break;
            case BaseDirectory::videos:
                path = g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS);
                what = "videos";
                break;
        }
        // Reached by the special folders alone, as the base directories have returned. A system
        // without a music folder answers "this system names no music directory".
        if (path == nullptr) {
            return Error{"this system names no " + std::string(what) + " directory"};
        }
        return std::string(path);
    }

    Result<std::string> current_directory() override {
        // GLib allocates this string for the caller, so it is freed here once the result holds its
        // copy.
        g_autofree char* current = g_get_current_dir();
        return std::string(current);
    }

    // Returns a handler that can outlive this engine: it captures copies of the world, the
    // document's token, the listener's id and the event's name, and nothing of the engine itself.
    // The payload is valid for the call, and is packed into the detail text before the script is
    // started.
    EventHandler delivery(const std::string& document, bridge::ListenerId id,
                          const std::string& event) override {
        // Held weakly, so that a listener does not keep a closed window's record alive.
        return [record = std::weak_ptr<WindowRecord>(sender_), world = world_, document, id,
                event](std::string_view payload) {
            const auto live = record.lock();
            // The record can be gone, or still there without its view; in both cases the event is
            // dropped without an error, as there is no page to hear it.
            if (!live || !live->view) {
                return;
            }
            const std::string detail = bridge::event_detail(id, event, payload);
            GVariantBuilder arguments;
            // The document's token and the detail travel as named arguments of the script
            // function, not as part of its source, so quotes or line breaks in a payload need no
            // escaping.
            g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
            g_variant_builder_add(&arguments, "{sv}", "document",
                                  g_variant_new_string(document.c_str()));
            g_variant_builder_add(&arguments, "{sv}", "detail",
                                  g_variant_new_string(detail.c_str()));
            // The length of -1 means that the source ends at its null byte. The function runs in
            // the script world named by `world`, where __kelunaBridgeDeliver has to be defined. No
            // callback is given, so the outcome of the delivery is not reported.
            webkit_web_view_call_async_javascript_function(
                live->view.get(), "__kelunaBridgeDeliver(document, detail);", -1,
                g_variant_builder_end(&arguments), world.c_str(), nullptr, nullptr, nullptr,
                nullptr);
        };
    }

private:
    // The window a request names with its optional "label", the sender's own by default.
    Result<std::shared_ptr<WindowRecord>> target(const Arguments& args) const {
        // Two layers are tested in turn: the Result fails when the argument cannot be read as
        // asked, and the optional inside it is empty when there is no label.
        auto label = args.optional_string("label");
        if (!label) {
            return label.error();
        }
        if (!label.value()) {
            return sender_;
        }
        // Labels are compared exactly, including case, and the first match is taken. An empty
        // label is looked up like other text and does not stand for the sender.
        for (const auto& record : app_.window_records()) {
            if (record->label == *label.value()) {
                return record;
            }
        }
        return Error{"there is no window labelled \"" + *label.value() + "\""};
    }

    // Sums the surface's place on the screen, the transform from content to surface, and the
    // view's offset in the window. With a surface at (300, 80), scale 2, a transform of (10, 8)
    // and a view at (0, 32), the answer is (160, 80): 150 + 10 + 0 and 40 + 8 + 32.
    static Result<Json> inner_position(GtkWindow* window, GtkWidget* view) {
        const auto rect = x11::surface_rect(window);
        if (!rect) {
            return not_on_this_display("the window's position");
        }
        // Client-side decorations put a margin (the shadow) between surface and content, and
        // the menu bar sits above the web view.
        double dx = 0;
        double dy = 0;
        gtk_native_get_surface_transform(GTK_NATIVE(window), &dx, &dy);
        graphene_point_t in_window = GRAPHENE_POINT_INIT(0, 0);
        const graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0);
        if (!gtk_widget_compute_point(view, GTK_WIDGET(window), &origin, &in_window)) {
            // Without a known offset the view is taken to fill the window from its corner, so a
            // position still comes back.
            in_window = origin;
        }
        const double scale = scale_of(window);
        return point(rect->x / scale + dx + in_window.x, rect->y / scale + dy + in_window.y);
    }

    // An empty rectangle means no X11 or no realised window. The size then falls back to GTK's
    // surface, whose measures are in application pixels and are not scaled again; the position has
    // no such fallback and ends as an error.
    static Result<Json> outer(GtkWindow* window, bool position) {
        const auto rect = x11::frame_rect(window);
        if (!rect) {
            if (!position) {
                // Without X11, the surface is the whole window as far as GTK knows it.
                GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
                if (surface != nullptr) {
                    return size(gdk_surface_get_width(surface), gdk_surface_get_height(surface));
                }
            }
            return not_on_this_display(position ? "the window's position" : "the window's size");
        }
        // Frame measures are in device pixels: a frame 1600 by 1200 at scale 2 is reported as 800
        // by 600.
        const double scale = scale_of(window);
        return position ? point(rect->x / scale, rect->y / scale)
                        : size(rect->width / scale, rect->height / scale);
    }

    static Json primary_monitor(GdkDisplay* display) {
        if (GdkMonitor* primary = x11::primary_monitor(display)) {
            return monitor_json(primary);
        }
        // Without a primary monitor, the first one stands in for it.
        auto monitors = monitors_of(display);
        // The vector keeps the first monitor referenced while its JSON is built. A display without
        // monitors gives null.
        return monitors.empty() ? Json(nullptr) : monitor_json(monitors.front().get());
    }

    static Result<Json> monitor_from_point(GdkDisplay* display, const Arguments& args) {
        // Both coordinates are read before the search, so a missing or unusable one is an error
        // even when there are no monitors; with both at fault, the error is that of x.
        auto x = args.number("x");
        if (!x) {
            return x.error();
        }
        auto y = args.number("y");
        if (!y) {
            return y.error();
        }
        for (const auto& monitor : monitors_of(display)) {
            GdkRectangle geometry{};
            gdk_monitor_get_geometry(monitor.get(), &geometry);
            // Left and top edges belong to the monitor, right and bottom ones do not. With a
            // screen 1920 wide at 0 and another starting at 1920, x = 1920 matches the second
            // alone.
            if (x.value() >= geometry.x && x.value() < geometry.x + geometry.width &&
                y.value() >= geometry.y && y.value() < geometry.y + geometry.height) {
                return monitor_json(monitor.get());
            }
        }
        // A point in a gap between monitors, or beyond them, gives null.
        return Json(nullptr);
    }

    // A reference, not owned; it is used for the list of windows and must stay valid as long as
    // the engine.
    ShellApp& app_;
    std::shared_ptr<WindowRecord> sender_;
    std::string world_;
};

}  // namespace

// The way in for the rest of the shell, as GtkEngine is local to this file: callers hold it as a
// bridge::Engine. The sender becomes the default target, and `world` is the script world that
// events are delivered in.
std::unique_ptr<bridge::Engine> make_bridge_engine(ShellApp& app,
                                                   std::shared_ptr<WindowRecord> sender,
                                                   std::string world) {
    return std::make_unique<GtkEngine>(app, std::move(sender), std::move(world));
}

}  // namespace keluna::shell::gtk
