/*
 * Runs the print dialog for two callers and carries its settings from one print to the next. The
 * action creates an operation while the page's signal brings one, and both go through `run`.
 */
#include "shell/gtk/features/printing.hpp"

#include <array>

#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/window_parts.hpp"

namespace keluna::shell::gtk {

Printing::Printing(WindowParts& parts)
    : window_(parts.window),
      view_(parts.view),
      actions_(parts.actions,
               std::to_array<GActionEntry>(
                   {{"print", &Printing::on_print_action, nullptr, nullptr, nullptr, {}}}),
               this) {
    connections_.connect(view_, "print", G_CALLBACK(&Printing::on_page_print), this);
}

void Printing::run(WebKitPrintOperation* operation) {
    // Both are null until a print is first confirmed, so until then the operation keeps its
    // defaults.
    if (settings_) {
        webkit_print_operation_set_print_settings(operation, settings_.get());
    }
    if (page_setup_) {
        webkit_print_operation_set_page_setup(operation, page_setup_.get());
    }
    const WebKitPrintOperationResponse response =
        webkit_print_operation_run_dialog(operation, window_);
    // Cancelling keeps the earlier choices. The getters only lend their objects, so a reference is
    // taken to keep them beyond the operation.
    if (response == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
        settings_ = ref_object(webkit_print_operation_get_print_settings(operation));
        page_setup_ = ref_object(webkit_print_operation_get_page_setup(operation));
    }
}

void Printing::on_print_action(GSimpleAction*, GVariant*, gpointer self) {
    guarded("printing", [&] {
        auto* printing = static_cast<Printing*>(self);
        GObjectPtr<WebKitPrintOperation> operation =
            adopt_object(webkit_print_operation_new(printing->view_));
        printing->run(operation.get());
    });
}

// The page asked (window.print()): the same dialog as the menu's.
gboolean Printing::on_page_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer self) {
    return guarded("printing", TRUE, [&] {
        static_cast<Printing*>(self)->run(operation);
        // Marks the request as handled even after a cancel; FALSE would let WebKit open its own
        // dialog next.
        return TRUE;
    });
}

}  // namespace keluna::shell::gtk
