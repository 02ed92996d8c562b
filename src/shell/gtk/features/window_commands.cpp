/*
 * Registers the window's menu actions and turns their activations into calls on the GTK window or
 * the web view. The constructor passes a table of names and static handlers to actions_ together
 * with `this`, which a handler gets back as `self` and casts to reach window_ or view_. The window
 * actions have a handler each, while the editing ones share on_editing and are told apart by name.
 */
#include "shell/gtk/features/window_commands.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/window_parts.hpp"

namespace keluna::shell::gtk {
namespace {

// The editing items' commands for the engine, by action name.
constexpr std::pair<std::string_view, const char*> kEditingCommands[] = {
    {"undo", WEBKIT_EDITING_COMMAND_UNDO},   {"redo", WEBKIT_EDITING_COMMAND_REDO},
    {"cut", WEBKIT_EDITING_COMMAND_CUT},     {"copy", WEBKIT_EDITING_COMMAND_COPY},
    {"paste", WEBKIT_EDITING_COMMAND_PASTE}, {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL},
};

}  // namespace

// In each entry the nulls stand for parameter type, state and state change, so these are plain
// actions without a parameter or state. An editing name must be spelled as in kEditingCommands, or
// its activation does nothing.
WindowCommands::WindowCommands(WindowParts& parts)
    : window_(parts.window),
      view_(parts.view),
      actions_(parts.actions,
               std::to_array<GActionEntry>({
                   {"close", &WindowCommands::on_close, nullptr, nullptr, nullptr, {}},
                   {"undo", &WindowCommands::on_editing, nullptr, nullptr, nullptr, {}},
                   {"redo", &WindowCommands::on_editing, nullptr, nullptr, nullptr, {}},
                   {"cut", &WindowCommands::on_editing, nullptr, nullptr, nullptr, {}},
                   {"copy", &WindowCommands::on_editing, nullptr, nullptr, nullptr, {}},
                   {"paste", &WindowCommands::on_editing, nullptr, nullptr, nullptr, {}},
                   {"select-all", &WindowCommands::on_editing, nullptr, nullptr, nullptr, {}},
                   {"toggle-fullscreen",
                    &WindowCommands::on_toggle_fullscreen,
                    nullptr,
                    nullptr,
                    nullptr,
                    {}},
                   {"minimize", &WindowCommands::on_minimize, nullptr, nullptr, nullptr, {}},
                   {"zoom", &WindowCommands::on_zoom_window, nullptr, nullptr, nullptr, {}},
               }),
               this) {}

void WindowCommands::on_close(GSimpleAction*, GVariant*, gpointer self) {
    // Asks for a close as the title bar's button does, so a close-request handler can still refuse
    // it.
    guarded("closing the window",
            [&] { gtk_window_close(static_cast<WindowCommands*>(self)->window_); });
}

// The one callback of every editing item: the action's name picks the engine's command.
void WindowCommands::on_editing(GSimpleAction* action, GVariant*, gpointer self) {
    guarded("running an editing command", [&] {
        const std::string_view name = g_action_get_name(G_ACTION(action));
        // "copy", for example, matches the fourth row and runs WEBKIT_EDITING_COMMAND_COPY. The
        // names in the table are distinct, so at most one command runs even though the loop goes
        // on after a match.
        for (const auto& [item, command] : kEditingCommands) {
            if (item == name) {
                webkit_web_view_execute_editing_command(static_cast<WindowCommands*>(self)->view_,
                                                        command);
            }
        }
    });
}

void WindowCommands::on_toggle_fullscreen(GSimpleAction*, GVariant*, gpointer self) {
    guarded("toggling full screen", [&] {
        GtkWindow* window = static_cast<WindowCommands*>(self)->window_;
        // The window is asked for its state instead of a flag kept here, so a change made through
        // the window manager is followed too.
        if (gtk_window_is_fullscreen(window)) {
            gtk_window_unfullscreen(window);
        } else {
            gtk_window_fullscreen(window);
        }
    });
}

void WindowCommands::on_minimize(GSimpleAction*, GVariant*, gpointer self) {
    guarded("minimising the window",
            [&] { gtk_window_minimize(static_cast<WindowCommands*>(self)->window_); });
}

void WindowCommands::on_zoom_window(GSimpleAction*, GVariant*, gpointer self) {
    guarded("zooming the window", [&] {
        GtkWindow* window = static_cast<WindowCommands*>(self)->window_;
        // Zoom here means maximising the window or restoring it; the page's zoom level is not
        // touched.
        if (gtk_window_is_maximized(window)) {
            gtk_window_unmaximize(window);
        } else {
            gtk_window_maximize(window);
        }
    });
}

}  // namespace keluna::shell::gtk
