/*
 * Answers the page's file inputs with a native file chooser whose filter follows the input's
 * accept attribute. The engine's request is kept in request_, a script reads the attribute
 * asynchronously, choose opens the dialog, and its response goes through answer back to the
 * engine. A set request_ marks a question in progress, from the signal until the answer, and
 * further requests are cancelled meanwhile. The cancellable and the disconnected handlers keep
 * late callbacks from reaching a destroyed object.
 */
#include "shell/gtk/features/uploads.hpp"

#include <string>
#include <vector>

#include "shell/features/uploads.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/window_parts.hpp"
#include "shell/text/i18n.hpp"

namespace keluna::shell::gtk {
namespace {

// The world the attribute is read in: the page's own scripts cannot answer for it there.
constexpr char kWorld[] = "keluna-uploads";
// The file input that asked has the focus: the engine gives it focus as it is clicked or
// pressed. Another element (an input in a frame, a script's showPicker) answers nothing.
constexpr char kReadAccept[] =
    "(() => { const e = document.activeElement;"
    " return e instanceof HTMLInputElement && e.type === 'file' ? String(e.accept) : ''; })()";

}  // namespace

Uploads::Uploads(WindowParts& parts)
    : window_(parts.window), view_(parts.view), cancel_(adopt_object(g_cancellable_new())) {
    connections_.connect(view_, "run-file-chooser", G_CALLBACK(&Uploads::on_run_file_chooser),
                         this);
}

// Cancelling makes a script read still under way finish with G_IO_ERROR_CANCELLED, which
// on_accept_read checks before it uses its pointer to this object. The dialog's handler is
// disconnected before the dialog is destroyed, and a request still open is cancelled so that the
// page is not left waiting.
Uploads::~Uploads() {
    g_cancellable_cancel(cancel_.get());
    connections_.disconnect_all();
    if (chooser_) {
        g_signal_handlers_disconnect_by_data(chooser_.get(), this);
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser_.get()));
    }
    if (request_) {
        webkit_file_chooser_request_cancel(request_.get());
    }
}

void Uploads::choose(const std::string& accept) {
    WebKitFileChooserRequest* request = request_.get();
    std::vector<std::string> engine_types;
    // The engine may return null when the input sets no types; otherwise the array ends with a
    // null pointer. Its strings are copied, as the request owns them.
    if (const gchar* const* types = webkit_file_chooser_request_get_mime_types(request)) {
        for (const gchar* const* type = types; *type != nullptr; ++type) {
            engine_types.emplace_back(*type);
        }
    }
    const features::UploadFilter wanted = features::upload_filter(accept, engine_types);
    const bool several = webkit_file_chooser_request_get_select_multiple(request) != FALSE;

    // GTK keeps no reference of its own to a native dialog, so chooser_ must hold it for as long
    // as it is open.
    chooser_ = adopt_object(
        gtk_file_chooser_native_new(several ? _("Choose Files") : _("Choose a File"), window_,
                                    GTK_FILE_CHOOSER_ACTION_OPEN, _("_Open"), _("_Cancel")));
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(chooser_.get());
    gtk_file_chooser_set_select_multiple(chooser, several ? TRUE : FALSE);
    if (!wanted.empty()) {
        GtkFileFilter* accepted = gtk_file_filter_new();
        gtk_file_filter_set_name(accepted, wanted.name.c_str());
        for (const std::string& suffix : wanted.suffixes) {
            gtk_file_filter_add_suffix(accepted, suffix.c_str());  // any letter case
        }
        for (const std::string& type : wanted.mime_types) {
            gtk_file_filter_add_mime_type(accepted, type.c_str());
        }
        gtk_file_chooser_add_filter(chooser, accepted);
        // The chooser took its own reference when the filter was added; this drops the one from
        // creating it.
        g_object_unref(accepted);
    }
    GtkFileFilter* all = gtk_file_filter_new();
    gtk_file_filter_set_name(all, _("All files"));
    gtk_file_filter_add_pattern(all, "*");
    gtk_file_chooser_add_filter(chooser, all);
    g_object_unref(all);
    // Selects whichever filter was added first: the accepted types if there are any, otherwise
    // "All files". Both the list and the item come with a reference to release.
    if (GListModel* filters = gtk_file_chooser_get_filters(chooser)) {
        g_autoptr(GtkFileFilter) first = GTK_FILE_FILTER(g_list_model_get_item(filters, 0));
        gtk_file_chooser_set_filter(chooser, first);
        g_object_unref(filters);
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser_.get()), TRUE);
    g_signal_connect(chooser_.get(), "response", G_CALLBACK(&Uploads::on_response), this);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser_.get()));
}

// Ends the request with the chosen paths, or cancels it. The request has to leave the member here,
// because on_run_file_chooser turns away new requests while request_ is set.
void Uploads::answer(GtkFileChooser* chooser, bool chosen) {
    GObjectPtr<WebKitFileChooserRequest> request = std::move(request_);
    std::vector<std::string> paths;
    if (chosen) {
        g_autoptr(GListModel) files = gtk_file_chooser_get_files(chooser);
        const guint count = files != nullptr ? g_list_model_get_n_items(files) : 0;
        for (guint i = 0; i < count; ++i) {
            g_autoptr(GFile) file = G_FILE(g_list_model_get_item(files, i));
            g_autofree char* path = g_file_get_path(file);
            // A file without a local path, such as one on some remote locations, is left out. Of
            // three chosen files with one of these, two are handed over; if none has a path, the
            // request is cancelled like a closed dialog.
            if (path != nullptr) {
                paths.emplace_back(path);
            }
        }
    }
    if (!request) {
        return;
    }
    if (paths.empty()) {
        webkit_file_chooser_request_cancel(request.get());
        return;
    }
    // The pointers borrow from `paths`, which is complete by now; adding to it later could move
    // the strings.
    std::vector<const char*> list;
    for (const std::string& path : paths) {
        list.push_back(path.c_str());
    }
    list.push_back(nullptr);
    webkit_file_chooser_request_select_files(request.get(), list.data());
}

gboolean Uploads::on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request,
                                      gpointer self) {
    return guarded("choosing a file to upload", TRUE, [&]() -> gboolean {
        auto* uploads = static_cast<Uploads*>(self);
        if (uploads->request_) {
            // A chooser is open already: one question at a time.
            webkit_file_chooser_request_cancel(request);
            return TRUE;
        }
        // The reference keeps the request alive after this handler returns, since both the script
        // and the dialog answer later.
        uploads->request_ = ref_object(request);
        webkit_web_view_evaluate_javascript(view, kReadAccept, -1, kWorld, nullptr,
                                            uploads->cancel_.get(), &Uploads::on_accept_read, self);
        // TRUE stops WebKit from opening its own chooser beside this one.
        return TRUE;
    });
}

void Uploads::on_accept_read(GObject* view, GAsyncResult* result, gpointer self) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    // Must come before any use of `self`, which is already destroyed when the read was cancelled.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;  // the feature is gone
    }
    guarded("choosing a file to upload", [&] {
        std::string accept;
        // A failed read leaves `accept` empty and the chooser still opens. The type is checked
        // because jsc_value_to_string converts other values too: undefined would become the text
        // "undefined".
        if (value != nullptr && jsc_value_is_string(value)) {
            g_autofree char* text = jsc_value_to_string(value);
            accept = text != nullptr ? text : "";
        }
        auto* uploads = static_cast<Uploads*>(self);
        if (uploads->request_) {
            uploads->choose(accept);
        }
    });
}

void Uploads::on_response(GtkNativeDialog* dialog, int response, gpointer self) {
    guarded("choosing a file to upload", [&] {
        auto* uploads = static_cast<Uploads*>(self);
        // The chosen files are read from the dialog, so the answer comes before it is destroyed.
        // Any response but ACCEPT, closing the window included, counts as nothing chosen.
        uploads->answer(GTK_FILE_CHOOSER(dialog), response == GTK_RESPONSE_ACCEPT);
        // Disconnected before the destroy below, so that taking the dialog down cannot bring a
        // second response here.
        g_signal_handlers_disconnect_by_data(dialog, self);
        // Let go once its own handling is over.
        GObjectPtr<GtkFileChooserNative> chooser = std::move(uploads->chooser_);
        gtk_native_dialog_destroy(dialog);
    });
}

}  // namespace keluna::shell::gtk
