// The engine's floor for the bridge probe: one GtkWindow holding one WebKitWebView that loads
// the URL given on the command line, with one script message handler, "floor", registered in
// the page's own world, that answers every message at once with the same text. It is the
// engine's own road from a page's script to the UI process and back, with nothing of the
// shell's on it: no second script world, no JSON, no permission check.
//
//   keluna-bridge-floor URL [WIDTH HEIGHT]
//
// A page calls it as window.webkit.messageHandlers.floor.postMessage(anything) → Promise, which
// resolves with "KELUNA". It runs until SIGTERM or SIGINT, or until its window is closed.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kHandlerName[] = "floor";
constexpr char kAnswer[] = "KELUNA";

gboolean on_signal(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

void on_destroy(GtkWidget*, gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer) {
    g_autoptr(JSCValue) answer = jsc_value_new_string(jsc_value_get_context(value), kAnswer);
    webkit_script_message_reply_return_value(reply, answer);
    return TRUE;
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

    g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-with-reply-received::floor", G_CALLBACK(on_message),
                     nullptr);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            content, kHandlerName, nullptr)) {
        std::fprintf(stderr, "%s: the message handler could not be registered\n", argv[0]);
        return 1;
    }

    // GTK keeps toplevels alive while they are shown; this reference is ours until the end.
    GtkWindow* window = GTK_WINDOW(g_object_ref_sink(gtk_window_new()));
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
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
