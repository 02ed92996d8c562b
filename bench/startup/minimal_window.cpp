// The engine's floor for the start-up probe: one GtkWindow holding one WebKitWebView that loads
// the URL given on the command line, with the engine's defaults and nothing else (no
// application object, no menus, no scripts, no settings). Its window gets the same page area as
// the shell's (1280 × 840 unless given), so that both draw the same number of pixels.
//
//   keluna-minimal-window URL [WIDTH HEIGHT]
//
// It runs until SIGTERM or SIGINT, or until its window is closed.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>

namespace {

gboolean on_signal(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

void on_destroy(GtkWidget*, gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

int parse_size(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return (end != text && *end == '\0' && value > 0 && value < 100000) ? static_cast<int>(value)
                                                                        : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s URL [WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    const int width = argc == 4 ? parse_size(argv[2]) : 1280;
    const int height = argc == 4 ? parse_size(argv[3]) : 840;
    if (width < 0 || height < 0) {
        std::fprintf(stderr, "%s: WIDTH and HEIGHT are positive whole numbers\n", argv[0]);
        return 2;
    }

    gtk_init();
    g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
    g_unix_signal_add(SIGTERM, on_signal, loop);
    g_unix_signal_add(SIGINT, on_signal, loop);

    // GTK keeps toplevels alive while they are shown; this reference is ours until the end.
    GtkWindow* window = GTK_WINDOW(g_object_ref_sink(gtk_window_new()));
    GtkWidget* view = webkit_web_view_new();
    gtk_window_set_default_size(window, width, height);
    gtk_window_set_child(window, view);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), loop);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_window_present(window);

    g_main_loop_run(loop);

    g_signal_handlers_disconnect_by_data(window, loop);
    gtk_window_destroy(window);
    g_object_unref(window);
    return 0;
}
