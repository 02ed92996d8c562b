/*
 * The portal's dark or light preference wins; without a value, or with any other, the GTK setting
 * decides.
 */
#include "shell/features/colour_scheme.hpp"

namespace keluna::shell::features {

bool prefers_dark(std::optional<std::uint32_t> portal_scheme, bool gtk_prefers_dark) {
    if (portal_scheme == kPortalPrefersDark) {
        return true;
    }
    if (portal_scheme == kPortalPrefersLight) {
        return false;
    }
    return gtk_prefers_dark;
}

}  // namespace keluna::shell::features
