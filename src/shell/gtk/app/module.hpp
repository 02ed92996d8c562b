// The GTK backend is a module that the executable loads only when it becomes the running
// instance: a start that merely hands links to the running instance never loads GTK or WebKit
// (nor the hundred-odd libraries they bring). This header is the contract between the two.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/gtk/startup/gl_free_start.hpp"

namespace keluna::shell::gtk {

inline constexpr char kModuleFile[] = "keluna-gtk.so";
inline constexpr char kModuleEntry[] = "keluna_gtk_build_application";

// Builds the GTK application; `arguments` are the process's arguments, links included. The
// application takes over `gl_free_start`, which the front began.
using ModuleEntry = void (*)(const Builder::Parts& parts, Context& context,
                             std::vector<std::string>& arguments, GlFreeStart& gl_free_start,
                             Result<std::unique_ptr<Application>>& result);

}  // namespace keluna::shell::gtk
