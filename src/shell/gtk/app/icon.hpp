// The application's icon where the desktop needs it: the window's, from pixels compiled into
// the program; and, where the desktop does not know the icon by its name (the program runs
// without being installed), the same pixels for the About dialog and the notifications.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/settings.hpp"

namespace keluna::shell::gtk {

// Sets the icon where the windowing system takes one from the window (X11), once the window
// is realised; the pixels must outlive the window.
void set_window_icon(GtkWindow* window, WindowIcon icon);

// Whether the desktop's icon theme has an icon of that name (the installed package puts the
// application's there under its identifier); false without a display.
[[nodiscard]] bool desktop_has_icon(const std::string& name);

// The icon's pixels as a texture, for a picture that GTK draws (the About dialog's logo).
[[nodiscard]] GObjectPtr<GdkTexture> icon_texture(WindowIcon icon);

// The icon's pixels as a notification's "image-data" hint: (iiibiiay), width, height, row
// stride, alpha, bits per sample, channels and the RGBA bytes. A floating reference.
[[nodiscard]] GVariant* icon_image_data(WindowIcon icon);

}  // namespace keluna::shell::gtk
