// Print…: the system print dialog for the page, for the menu item and for the page's own
// window.print() alike. The choices made in the dialog (printer, paper, file) are kept for the
// next print in this window.
#include "shell/gtk/guard.hpp"
#include "shell/gtk/internal.hpp"

namespace keluna::shell::gtk {
namespace {

struct Printing {
    WindowRecord* record = nullptr;
    GObjectPtr<GtkPrintSettings> settings;
    GObjectPtr<GtkPageSetup> page_setup;

    void run(WebKitPrintOperation* operation) {
        if (settings) {
            webkit_print_operation_set_print_settings(operation, settings.get());
        }
        if (page_setup) {
            webkit_print_operation_set_page_setup(operation, page_setup.get());
        }
        const WebKitPrintOperationResponse response =
            webkit_print_operation_run_dialog(operation, record->window.get());
        if (response == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
            settings = ref_object(webkit_print_operation_get_print_settings(operation));
            page_setup = ref_object(webkit_print_operation_get_page_setup(operation));
        }
    }
};

void on_print_action(GSimpleAction*, GVariant*, gpointer data) {
    guarded("printing", [&] {
        auto* printing = static_cast<Printing*>(data);
        GObjectPtr<WebKitPrintOperation> operation =
            adopt_object(webkit_print_operation_new(printing->record->view.get()));
        printing->run(operation.get());
    });
}

// The page asked (window.print()): the same dialog as the menu's.
gboolean on_page_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
    return guarded("printing", TRUE, [&] {
        static_cast<Printing*>(data)->run(operation);
        return TRUE;
    });
}

}  // namespace

void attach_printing(WindowRecord& record) {
    auto* printing = new Printing{};
    printing->record = &record;
    g_object_set_data_full(G_OBJECT(record.view.get()), "keluna-printing", printing,
                           [](gpointer data) { delete static_cast<Printing*>(data); });
    g_signal_connect(record.view.get(), "print", G_CALLBACK(on_page_print), printing);
    const GActionEntry entries[] = {{"print", on_print_action, nullptr, nullptr, nullptr, {}}};
    g_action_map_add_action_entries(G_ACTION_MAP(record.actions.get()), entries,
                                    G_N_ELEMENTS(entries), printing);
}

}  // namespace keluna::shell::gtk
