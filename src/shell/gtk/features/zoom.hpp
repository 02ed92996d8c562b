// Zoom In, Zoom Out and Actual Size, and the level remembered between starts in a small file
// in the user's state folder for the application. The file is read and written off the main
// thread: start-up never waits on it, and the level arrives when the read has.
#pragma once

#include <gio/gio.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>

#include "shell/gtk/glib/actions.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"

namespace keluna::shell::gtk {

struct WindowParts;

class ZoomControl {
public:
    explicit ZoomControl(WindowParts& parts);
    ~ZoomControl();
    ZoomControl(const ZoomControl&) = delete;
    ZoomControl& operator=(const ZoomControl&) = delete;

private:
    void set(double level);
    double level() const;

    static void read(GTask* task, gpointer source, gpointer path, GCancellable* cancellable);
    static void on_read(GObject* source, GAsyncResult* result, gpointer self);
    static void write(gpointer content, gpointer self);
    static void on_zoom_in(GSimpleAction* action, GVariant* parameter, gpointer self);
    static void on_zoom_out(GSimpleAction* action, GVariant* parameter, gpointer self);
    static void on_zoom_reset(GSimpleAction* action, GVariant* parameter, gpointer self);

    WebKitWebView* view_;  // the window's, which outlives its features
    std::string folder_;
    std::string path_;
    GThreadPool* writer_ = nullptr;
    GObjectPtr<GCancellable> cancel_;
    bool chosen_ = false;
    std::optional<FeatureActions> actions_;
};

}  // namespace keluna::shell::gtk
