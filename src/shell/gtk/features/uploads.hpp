// Uploads: the shell answers the engine's file-chooser request itself, with a chooser whose
// first filter lets through what the page's file input accepts (its extensions and media types
// alike, shell/features/uploads.hpp), "All files" as the second, and one or several files as
// the input asks. The input's attribute is read from the page in a script world of the
// shell's own, since the engine passes on its media types only.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/glib/signal.hpp"

namespace keluna::shell::gtk {

struct WindowParts;

class Uploads {
public:
    explicit Uploads(WindowParts& parts);
    ~Uploads();
    Uploads(const Uploads&) = delete;
    Uploads& operator=(const Uploads&) = delete;

private:
    void choose(const std::string& accept);
    void answer(GtkFileChooser* chooser, bool chosen);

    static gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request,
                                        gpointer self);
    static void on_accept_read(GObject* view, GAsyncResult* result, gpointer self);
    static void on_response(GtkNativeDialog* dialog, int response, gpointer self);

    GtkWindow* window_;    // the window's, which outlives its features
    WebKitWebView* view_;  // likewise
    // The request being answered, and its chooser once it is shown: one at a time.
    GObjectPtr<WebKitFileChooserRequest> request_;
    GObjectPtr<GtkFileChooserNative> chooser_;
    // Cancelled with the feature: a late reading of the page finds nothing to act on.
    GObjectPtr<GCancellable> cancel_;
    Connections connections_;
};

}  // namespace keluna::shell::gtk
