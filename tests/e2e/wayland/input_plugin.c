/* A test seat for weston's headless backend, which has no input devices of its own: a
 * weston module that adds a seat with a pointer and a keyboard and takes, over a UNIX
 * socket, one command a line:
 *
 *   move X Y        the pointer to (X, Y) in the compositor's global coordinates
 *   button CODE 0|1 release or press a pointer button (Linux input codes: 272 is left)
 *   key CODE 0|1    release or press a key (Linux input codes)
 *   windows         the mapped windows, one JSON object a line: title, app_id, pid,
 *                   whether it is the active one, and its geometry on the screen (without
 *                   client-side shadows)
 *   close APP_ID    ask the windows of that application id to close, as a compositor's own
 *                   close does
 *
 * Every command is answered by a line "ok" (after any output) or "error: ...". The input
 * goes through the compositor's seat like a device's would: focus, pointer enter and
 * leave, and keyboard focus on the activated window are the compositor's own.
 *
 * The socket's path comes from KELUNA_WESTON_INPUT_SOCKET. Load with
 *   weston --backend=headless-backend.so --modules=/path/to/keluna-weston-input.so
 */
#define _GNU_SOURCE /* accept4 */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <libweston-desktop/libweston-desktop.h>
#include <libweston/libweston.h>
#include <wayland-server-core.h>

/* libweston exports these for its backends' input devices; its installed headers do not
 * declare them. Signatures of libweston 10. */
void weston_seat_init(struct weston_seat *seat, struct weston_compositor *ec,
                      const char *seat_name);
int weston_seat_init_pointer(struct weston_seat *seat);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);
void notify_motion_absolute(struct weston_seat *seat, const struct timespec *time, double x,
                            double y);
void notify_button(struct weston_seat *seat, const struct timespec *time, int32_t button,
                   enum wl_pointer_button_state state);
void notify_pointer_frame(struct weston_seat *seat);
void notify_key(struct weston_seat *seat, const struct timespec *time, uint32_t key,
                enum wl_keyboard_key_state state, enum weston_key_state_update update_state);

int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[]);

struct test_input {
    struct weston_compositor *compositor;
    struct weston_seat seat;
    int listen_fd;
};

struct client {
    struct test_input *input;
    struct wl_event_source *source;
    int fd;
    size_t used;
    char buffer[4096];
};

static void reply(struct client *client, const char *text) {
    size_t length = strlen(text);
    while (length > 0) {
        ssize_t written = write(client->fd, text, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        text += written;
        length -= (size_t)written;
    }
}

/* Appends `text` to `out` as a JSON string. */
static void json_string(char *out, size_t size, const char *text) {
    size_t n = strlen(out);
    if (n + 1 < size) {
        out[n++] = '"';
    }
    for (const unsigned char *c = (const unsigned char *)(text ? text : ""); *c && n + 8 < size;
         ++c) {
        if (*c == '"' || *c == '\\') {
            out[n++] = '\\';
            out[n++] = (char)*c;
        } else if (*c < 0x20) {
            n += (size_t)snprintf(out + n, size - n, "\\u%04x", *c);
        } else {
            out[n++] = (char)*c;
        }
    }
    if (n + 1 < size) {
        out[n++] = '"';
    }
    out[n] = '\0';
}

static void list_windows(struct client *client) {
    struct weston_view *view;
    wl_list_for_each(view, &client->input->compositor->view_list, link) {
        if (!weston_surface_is_desktop_surface(view->surface)) {
            continue;
        }
        struct weston_desktop_surface *desktop = weston_surface_get_desktop_surface(view->surface);
        struct weston_geometry geometry = weston_desktop_surface_get_geometry(desktop);
        char line[2048] = "{\"title\": ";
        json_string(line, sizeof line, weston_desktop_surface_get_title(desktop));
        strncat(line, ", \"app_id\": ", sizeof line - strlen(line) - 1);
        json_string(line, sizeof line, weston_desktop_surface_get_app_id(desktop));
        size_t n = strlen(line);
        snprintf(line + n, sizeof line - n,
                 ", \"pid\": %d, \"active\": %s, \"x\": %d, \"y\": %d, \"width\": %d, "
                 "\"height\": %d}\n",
                 (int)weston_desktop_surface_get_pid(desktop),
                 weston_desktop_surface_get_activated(desktop) ? "true" : "false",
                 (int)view->geometry.x + geometry.x, (int)view->geometry.y + geometry.y,
                 geometry.width, geometry.height);
        reply(client, line);
    }
}

static void close_windows(struct client *client, const char *app_id) {
    struct weston_view *view;
    wl_list_for_each(view, &client->input->compositor->view_list, link) {
        if (!weston_surface_is_desktop_surface(view->surface)) {
            continue;
        }
        struct weston_desktop_surface *desktop = weston_surface_get_desktop_surface(view->surface);
        const char *id = weston_desktop_surface_get_app_id(desktop);
        if (id != NULL && strcmp(id, app_id) == 0) {
            weston_desktop_surface_close(desktop);
        }
    }
}

static void run_command(struct client *client, char *line) {
    struct weston_seat *seat = &client->input->seat;
    struct timespec now;
    weston_compositor_get_time(&now);
    double x, y;
    unsigned code, pressed;
    char app_id[512];
    if (sscanf(line, "move %lf %lf", &x, &y) == 2) {
        notify_motion_absolute(seat, &now, x, y);
        notify_pointer_frame(seat);
    } else if (sscanf(line, "button %u %u", &code, &pressed) == 2) {
        notify_button(seat, &now, (int32_t)code,
                      pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                              : WL_POINTER_BUTTON_STATE_RELEASED);
        notify_pointer_frame(seat);
    } else if (sscanf(line, "key %u %u", &code, &pressed) == 2) {
        notify_key(seat, &now, code,
                   pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED,
                   STATE_UPDATE_AUTOMATIC);
    } else if (strcmp(line, "windows") == 0) {
        list_windows(client);
    } else if (sscanf(line, "close %511s", app_id) == 1) {
        close_windows(client, app_id);
    } else {
        reply(client, "error: unknown command\n");
        return;
    }
    reply(client, "ok\n");
}

static int on_client_data(int fd, uint32_t mask, void *data) {
    struct client *client = data;
    ssize_t got = 0;
    if (mask & WL_EVENT_READABLE) {
        got = read(fd, client->buffer + client->used, sizeof client->buffer - 1 - client->used);
    }
    if (got <= 0) {
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            return 0;
        }
        wl_event_source_remove(client->source);
        close(client->fd);
        free(client);
        return 0;
    }
    client->used += (size_t)got;
    client->buffer[client->used] = '\0';
    char *start = client->buffer;
    char *end;
    while ((end = strchr(start, '\n')) != NULL) {
        *end = '\0';
        run_command(client, start);
        start = end + 1;
    }
    client->used -= (size_t)(start - client->buffer);
    memmove(client->buffer, start, client->used);
    if (client->used == sizeof client->buffer - 1) {
        client->used = 0; /* a line longer than any command: dropped */
    }
    return 0;
}

static int on_connection(int fd, uint32_t mask, void *data) {
    (void)mask;
    struct test_input *input = data;
    int client_fd = accept4(fd, NULL, NULL, SOCK_CLOEXEC);
    if (client_fd < 0) {
        return 0;
    }
    struct client *client = calloc(1, sizeof *client);
    if (client == NULL) {
        close(client_fd);
        return 0;
    }
    client->input = input;
    client->fd = client_fd;
    struct wl_event_loop *loop = wl_display_get_event_loop(input->compositor->wl_display);
    client->source =
        wl_event_loop_add_fd(loop, client_fd, WL_EVENT_READABLE, on_client_data, client);
    return 0;
}

int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[]) {
    (void)argc;
    (void)argv;
    const char *path = getenv("KELUNA_WESTON_INPUT_SOCKET");
    struct sockaddr_un address = {.sun_family = AF_UNIX};
    if (path == NULL || strlen(path) >= sizeof address.sun_path) {
        weston_log("keluna test input: KELUNA_WESTON_INPUT_SOCKET names no usable path\n");
        return -1;
    }
    strcpy(address.sun_path, path);

    struct test_input *input = calloc(1, sizeof *input);
    if (input == NULL) {
        return -1;
    }
    input->compositor = compositor;
    input->listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    unlink(path);
    if (input->listen_fd < 0 ||
        bind(input->listen_fd, (struct sockaddr *)&address, sizeof address) != 0 ||
        listen(input->listen_fd, 4) != 0) {
        weston_log("keluna test input: cannot listen on %s: %s\n", path, strerror(errno));
        free(input);
        return -1;
    }
    weston_seat_init(&input->seat, compositor, "keluna-test");
    weston_seat_init_pointer(&input->seat);
    weston_seat_init_keyboard(&input->seat, NULL);
    wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display), input->listen_fd,
                         WL_EVENT_READABLE, on_connection, input);
    return 0;
}
