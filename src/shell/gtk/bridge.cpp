// The script bridge between pages and the shell.
#include "shell/gtk/internal.hpp"

namespace keluna::shell::gtk {

void attach_bridge(ShellApp&, WindowRecord&, WebKitUserContentManager*) {}

}  // namespace keluna::shell::gtk
