// A start without GL where the windows can only draw on the CPU. On an X server that offers its
// clients no way to a GPU, GL is a JIT-compiled software rasteriser, yet GTK would start it as it
// opens the display, to choose the windows' visual, and WebKit would start it in its UI and web
// processes for its GL renderer: about 9 MiB at rest and 150 ms of the start, for nothing that
// is drawn. (WebKit still asks EGL what it offers, which maps the driver's libraries; nothing is
// started on them.) Both read their switch from the environment, once, as they start: GTK the
// "gl-disable" of GDK_DEBUG in gtk_init, WebKit WEBKIT_DISABLE_DMABUF_RENDERER when it starts
// its first web process.
//
// So the front sets both (adding to what the user set) while it is the process's only thread,
// wherever GTK will open an X display; the module, which can ask the X server, ends it at once
// where the server offers a GPU, and otherwise once the first window has started its page.
// end() puts the environment back as it was. Only a start adds variables, before any other
// thread exists; end() changes or removes them in place, which other threads may see at any
// moment without harm.
#pragma once

#include <glib.h>

#include <optional>
#include <string>

namespace keluna::shell::gtk {

class GlFreeStart {
public:
    // Sets the switches where GTK will open an X display: it tries Wayland first where
    // WAYLAND_DISPLAY is set, unless GDK_BACKEND names X11 first.
    static GlFreeStart begin() {
        GlFreeStart start;
        const char* backend = g_getenv("GDK_BACKEND");
        const char* wayland = g_getenv("WAYLAND_DISPLAY");
        const bool x11 = backend != nullptr && *backend != '\0'
                             ? g_str_has_prefix(backend, "x11")
                             : wayland == nullptr || *wayland == '\0';
        if (!x11) {
            return start;
        }
        Saved saved;
        const char* debug = g_getenv(kGdkDebug);
        if (debug != nullptr) {
            saved.gdk_debug = debug;
        }
        const std::string with_gl_off =
            debug != nullptr && *debug != '\0' ? std::string(debug) + ",gl-disable" : "gl-disable";
        g_setenv(kGdkDebug, with_gl_off.c_str(), TRUE);
        saved.dmabuf_renderer_was_set = g_getenv(kDmabufRenderer) != nullptr;
        if (!saved.dmabuf_renderer_was_set) {
            g_setenv(kDmabufRenderer, "1", TRUE);
        }
        start.saved_ = std::move(saved);
        return start;
    }

    GlFreeStart() = default;
    GlFreeStart(GlFreeStart&& other) noexcept : saved_(std::move(other.saved_)) {
        other.saved_.reset();
    }
    GlFreeStart& operator=(GlFreeStart&&) = delete;
    GlFreeStart(const GlFreeStart&) = delete;
    GlFreeStart& operator=(const GlFreeStart&) = delete;
    ~GlFreeStart() { end(); }

    // Whether the switches are set.
    [[nodiscard]] bool active() const { return saved_.has_value(); }

    // Puts the environment back as it was before begin(); GTK and WebKit keep what they read.
    void end() {
        if (!saved_) {
            return;
        }
        if (saved_->gdk_debug) {
            g_setenv(kGdkDebug, saved_->gdk_debug->c_str(), TRUE);
        } else {
            g_unsetenv(kGdkDebug);
        }
        if (!saved_->dmabuf_renderer_was_set) {
            g_unsetenv(kDmabufRenderer);
        }
        saved_.reset();
    }

private:
    static constexpr char kGdkDebug[] = "GDK_DEBUG";
    static constexpr char kDmabufRenderer[] = "WEBKIT_DISABLE_DMABUF_RENDERER";

    struct Saved {
        std::optional<std::string> gdk_debug;
        bool dmabuf_renderer_was_set = false;
    };
    std::optional<Saved> saved_;
};

}  // namespace keluna::shell::gtk
