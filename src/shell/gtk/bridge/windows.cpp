// The bridge's windows.* requests: each window's state, its place and size on the screen, and
// the monitors. "Inner" is the content area: the web view, below the menu bar.
#include <algorithm>
#include <cctype>

#include "shell/gtk/bridge/engine.hpp"
#include "shell/gtk/bridge/host.hpp"
#include "shell/gtk/bridge/x11.hpp"

namespace keluna::shell::gtk {
namespace {

using Json = nlohmann::json;

// Text from GTK (monitor names, titles) as a JSON value: null when absent.
Json text_or_null(const char* text) {
    // Building JSON text from a null pointer would read through it, so null is tested first. An
    // empty string stays "" and does not turn into null.
    return text == nullptr ? Json(nullptr) : Json(text);
}

// Held at 1 or more because callers divide device pixels by it.
int scale_of(GtkWindow* window) {
    return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window)));
}

GdkDisplay* display_of(const ShellWindow& window) {
    return gtk_widget_get_display(GTK_WIDGET(window.gtk_window()));
}

// Takes null, so callers can pass on a lookup that found no monitor. Position and size are in
// application pixels, as GDK gives them; scale_factor tells how many device pixels one of those
// spans.
Json monitor_json(GdkMonitor* monitor) {
    if (monitor == nullptr) {
        return Json(nullptr);
    }
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor, &geometry);
    const char* name = gdk_monitor_get_connector(monitor);
    // The connector, such as "HDMI-1", comes first because it tells two screens of the same model
    // apart. With neither connector nor model the name is null.
    if (name == nullptr) {
        name = gdk_monitor_get_model(monitor);
    }
    return Json{{"name", text_or_null(name)},
                {"position", json_point(geometry.x, geometry.y)},
                {"size", json_size(geometry.width, geometry.height)},
                {"scale_factor", gdk_monitor_get_scale_factor(monitor)}};
}

// The display's monitors, each with a reference the caller drops.
std::vector<GObjectPtr<GdkMonitor>> monitors_of(GdkDisplay* display) {
    std::vector<GObjectPtr<GdkMonitor>> monitors;
    GListModel* list = gdk_display_get_monitors(display);
    const guint count = g_list_model_get_n_items(list);
    for (guint i = 0; i < count; ++i) {
        // g_list_model_get_item hands over a reference, so it is adopted as it is; taking another
        // here would leak the monitor.
        monitors.push_back(adopt_object(static_cast<GdkMonitor*>(g_list_model_get_item(list, i))));
    }
    return monitors;
}

std::string lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which bytes above 127 become where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Either sign is enough for "dark": the prefer-dark setting, or a theme name that ends in "-dark"
// or ":dark". With the setting off, "Adwaita-dark" is lowered to "adwaita-dark" and gives "dark",
// while "Darkness" gives "light". Without settings for the display the answer is "light".
std::string theme_of(GtkWindow* window) {
    GtkSettings* settings =
        gtk_settings_get_for_display(gtk_widget_get_display(GTK_WIDGET(window)));
    if (settings == nullptr) {
        return "light";
    }
    gboolean prefer_dark = FALSE;
    // g_object_get returns a copy of the string, which g_autofree releases on return. It starts as
    // null, and a null name is read as empty text below.
    g_autofree char* theme_name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &theme_name, nullptr);
    const std::string name = lower(theme_name != nullptr ? theme_name : "");
    const bool dark = prefer_dark != FALSE || name.ends_with("-dark") || name.ends_with(":dark");
    return dark ? "dark" : "light";
}

// Turns an empty result from the x11 functions into an error; `what` opens the sentence, as in
// "the cursor position is not known on this windowing system".
Error not_on_this_display(std::string_view what) {
    return Error{std::string(what) + " is not known on this windowing system"};
}

// The state is a set of flags, so a mask picks out one: a window can be minimised and kept above
// others at the same time.
bool has_state(GtkWindow* window, GdkToplevelState state) {
    return (toplevel_state(window) & state) != 0;
}

// Whether the windowing system lets the user do that to the window. Only X11 says: elsewhere
// (Wayland with this GTK) there is no way to ask, and the shell forbids nothing itself.
bool allowed(GtkWindow* window, const char* action) {
    // An empty answer counts as permission, which also covers a window on X11 that is not realised
    // yet. An explicit false from the window manager's list passes through.
    return x11::allows(window, action).value_or(true);
}

// Adds up the surface's place on the screen, the offset of the content within the surface, and the
// view's place in the window. The first is in device pixels and is divided by the scale; the
// others are in application pixels already. A surface at (200, 100) with scale 2, an offset of
// (14, 12) and a view at (0, 40) gives (114, 102).
Result<Json> inner_position_of(GtkWindow* window, GtkWidget* view) {
    const auto rect = x11::surface_rect(window);
    if (!rect) {
        return not_on_this_display("the window's position");
    }
    // Client-side decorations put a margin (the shadow) between surface and content, and the
    // menu bar sits above the web view.
    double dx = 0;
    double dy = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(window), &dx, &dy);
    graphene_point_t in_window = GRAPHENE_POINT_INIT(0, 0);
    const graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0);
    if (!gtk_widget_compute_point(view, GTK_WIDGET(window), &origin, &in_window)) {
        // If the view cannot be placed in the window, its offset counts as zero and the answer is
        // the corner of the window's content.
        in_window = origin;
    }
    const double scale = scale_of(window);
    return json_point(rect->x / scale + dx + in_window.x, rect->y / scale + dy + in_window.y);
}

// Answers position or size from the same frame rectangle. Off X11 the size can still come from
// GTK's surface, but the position has no other source here and is an error. A window without a
// surface gives an error for both.
Result<Json> outer_of(GtkWindow* window, bool position) {
    const auto rect = x11::frame_rect(window);
    if (!rect) {
        if (!position) {
            // Without X11, the surface is the whole window as far as GTK knows it.
            GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
            if (surface != nullptr) {
                return json_size(gdk_surface_get_width(surface), gdk_surface_get_height(surface));
            }
        }
        return not_on_this_display(position ? "the window's position" : "the window's size");
    }
    // Kept as a double so that the division keeps fractions: a frame at 301 with scale 2 is at
    // 150.5.
    const double scale = scale_of(window);
    return position ? json_point(rect->x / scale, rect->y / scale)
                    : json_size(rect->width / scale, rect->height / scale);
}

}  // namespace

Result<Json> GtkEngine::window_list(const Arguments&) {
    // An explicit array, since a default Json is null and a list without windows should read as
    // [].
    Json labels = Json::array();
    for (const auto& window : host_.windows.all()) {
        labels.push_back(window->label());
    }
    return labels;
}

Result<Json> GtkEngine::scale_factor(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) { return Json(scale_of(r.gtk_window())); });
}

Result<Json> GtkEngine::inner_position(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) {
        return inner_position_of(r.gtk_window(), GTK_WIDGET(r.view()));
    });
}

Result<Json> GtkEngine::outer_position(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) { return outer_of(r.gtk_window(), true); });
}

// Widget sizes are in application pixels already, so nothing is divided by the scale, unlike in
// outer_size. Both are 0 until the view has been laid out.
Result<Json> GtkEngine::inner_size(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) {
        GtkWidget* view = GTK_WIDGET(r.view());
        return json_size(gtk_widget_get_width(view), gtk_widget_get_height(view));
    });
}

Result<Json> GtkEngine::outer_size(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) { return outer_of(r.gtk_window(), false); });
}

Result<Json> GtkEngine::title(const Arguments& args) {
    return on_target(
        args, [](ShellWindow& r) { return text_or_null(gtk_window_get_title(r.gtk_window())); });
}

Result<Json> GtkEngine::theme(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) { return Json(theme_of(r.gtk_window())); });
}

Result<Json> GtkEngine::is_fullscreen(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) {
        return Json(gtk_window_is_fullscreen(r.gtk_window()) != FALSE);
    });
}

// Read from the toplevel state flags, as GTK has no getter for this on the window, unlike for
// maximised and fullscreen.
Result<Json> GtkEngine::is_minimised(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) {
        return Json(has_state(r.gtk_window(), GDK_TOPLEVEL_STATE_MINIMIZED));
    });
}

Result<Json> GtkEngine::is_maximised(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) {
        return Json(gtk_window_is_maximized(r.gtk_window()) != FALSE);
    });
}

Result<Json> GtkEngine::is_focused(const Arguments& args) {
    return on_target(
        args, [](ShellWindow& r) { return Json(gtk_window_is_active(r.gtk_window()) != FALSE); });
}

Result<Json> GtkEngine::is_decorated(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) {
        return Json(gtk_window_get_decorated(r.gtk_window()) != FALSE);
    });
}

Result<Json> GtkEngine::is_resizable(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) {
        return Json(gtk_window_get_resizable(r.gtk_window()) != FALSE);
    });
}

Result<Json> GtkEngine::is_maximisable(const Arguments& args) {
    // A window that cannot be resized cannot be maximised either; on X11 the window manager
    // says whether it lets the user maximise it, both ways.
    return on_target(args, [](ShellWindow& r) {
        // Resizability is tested first, so a window of fixed size is answered without asking the X
        // server. Both directions must be allowed: a window manager that lists the horizontal
        // action alone gives false.
        GtkWindow* window = r.gtk_window();
        return Json(gtk_window_get_resizable(window) != FALSE &&
                    allowed(window, "_NET_WM_ACTION_MAXIMIZE_HORZ") &&
                    allowed(window, "_NET_WM_ACTION_MAXIMIZE_VERT"));
    });
}

Result<Json> GtkEngine::is_minimisable(const Arguments& args) {
    // The shell never forbids it: only the window manager can.
    return on_target(args, [](ShellWindow& r) {
        return Json(allowed(r.gtk_window(), "_NET_WM_ACTION_MINIMIZE"));
    });
}

// Both sides can refuse: GTK's own deletable flag, and on X11 the window manager's list of allowed
// actions.
Result<Json> GtkEngine::is_closable(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) {
        GtkWindow* window = r.gtk_window();
        return Json(gtk_window_get_deletable(window) != FALSE &&
                    allowed(window, "_NET_WM_ACTION_CLOSE"));
    });
}

// This is the widget's visible flag, which minimising does not clear, so a minimised window can
// still be reported as visible.
Result<Json> GtkEngine::is_visible(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) {
        return Json(gtk_widget_get_visible(GTK_WIDGET(r.gtk_window())) != FALSE);
    });
}

Result<Json> GtkEngine::is_enabled(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) {
        return Json(gtk_widget_get_sensitive(GTK_WIDGET(r.gtk_window())) != FALSE);
    });
}

Result<Json> GtkEngine::is_always_on_top(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) {
        return Json(has_state(r.gtk_window(), GDK_TOPLEVEL_STATE_ABOVE));
    });
}

Result<Json> GtkEngine::current_monitor(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) {
        // There is no surface before the window is realised, and then the answer is null. GDK may
        // also find no monitor for a surface, which monitor_json turns into null.
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(r.gtk_window()));
        return surface == nullptr
                   ? Json(nullptr)
                   : monitor_json(gdk_display_get_monitor_at_surface(display_of(r), surface));
    });
}

Result<Json> GtkEngine::primary_monitor(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) {
        GdkDisplay* display = display_of(r);
        if (GdkMonitor* primary = x11::primary_monitor(display)) {
            return monitor_json(primary);
        }
        // Without a primary monitor, the first one stands in for it.
        auto monitors = monitors_of(display);
        // The local vector holds its references until monitor_json has copied what it needs. With
        // no monitors at all the answer is null, not an error.
        return monitors.empty() ? Json(nullptr) : monitor_json(monitors.front().get());
    });
}

Result<Json> GtkEngine::monitor_from_point(const Arguments& args) {
    return on_target(args, [&args](ShellWindow& r) -> Result<Json> {
        KELUNA_TRY(const double x, args.number("x"));
        KELUNA_TRY(const double y, args.number("y"));
        for (const auto& monitor : monitors_of(display_of(r))) {
            GdkRectangle geometry{};
            gdk_monitor_get_geometry(monitor.get(), &geometry);
            // The right and bottom edges are left out, so neighbouring monitors do not share a
            // point: with two screens 1920 wide side by side, x = 1919 is on the first and x =
            // 1920 on the second. Where monitors overlap, the first in GDK's list wins.
            if (x >= geometry.x && x < geometry.x + geometry.width && y >= geometry.y &&
                y < geometry.y + geometry.height) {
                return monitor_json(monitor.get());
            }
        }
        // A point outside the monitors is a valid question, so it gives null and no error.
        return Json(nullptr);
    });
}

Result<Json> GtkEngine::available_monitors(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) {
        Json monitors = Json::array();
        for (const auto& monitor : monitors_of(display_of(r))) {
            monitors.push_back(monitor_json(monitor.get()));
        }
        return monitors;
    });
}

Result<Json> GtkEngine::cursor_position(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) -> Result<Json> {
        const auto pointer = x11::pointer(display_of(r));
        if (!pointer) {
            return not_on_this_display("the cursor position");
        }
        // The X server reports the pointer in device pixels of the whole screen; this window's
        // scale converts them, so 800 becomes 400 at scale 2.
        const double scale = scale_of(r.gtk_window());
        return json_point(pointer->x / scale, pointer->y / scale);
    });
}

Result<Json> GtkEngine::activity_name(const Arguments& args) {
    // Neither an activity nor a scene exists on this system.
    return on_target(args, [](ShellWindow&) { return Json(nullptr); });
}

// Shares the null of activity_name, so the two requests stay alike.
Result<Json> GtkEngine::scene_identifier(const Arguments& args) {
    return activity_name(args);
}

Result<Json> GtkEngine::toggle_maximise(const Arguments& args) {
    return on_target(args, [](ShellWindow& r) {
        GtkWindow* window = r.gtk_window();
        if (gtk_window_is_maximized(window)) {
            gtk_window_unmaximize(window);
        } else {
            gtk_window_maximize(window);
        }
        // Maximising is a request that the window manager may carry out later or refuse, so no new
        // state is reported; is_maximised tells it afterwards.
        return Json(nullptr);
    });
}

}  // namespace keluna::shell::gtk
