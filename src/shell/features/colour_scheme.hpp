// The window's and the pages' light or dark look: the desktop's appearance setting where it
// says (the settings portal's org.freedesktop.appearance color-scheme, which current desktops
// set), else GTK's own preference (gtk-application-prefer-dark-theme, as the user's GTK
// settings have it). No engine types.
#pragma once

#include <cstdint>
#include <optional>

namespace keluna::shell::features {

// The portal's values: 0 no preference, 1 prefers dark, 2 prefers light. Anything else (a later
// desktop's own) counts as no preference.
inline constexpr std::uint32_t kPortalPrefersDark = 1;
inline constexpr std::uint32_t kPortalPrefersLight = 2;

// Whether the look is dark: `portal_scheme` is the portal's setting, nullopt where there is no
// portal or it holds no such setting.
[[nodiscard]] bool prefers_dark(std::optional<std::uint32_t> portal_scheme, bool gtk_prefers_dark);

}  // namespace keluna::shell::features
