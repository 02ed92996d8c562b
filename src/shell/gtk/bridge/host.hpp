// What the bridges of all windows share: the application's settings, package and event bus,
// its windows by label, the image decoder that decodes every page's images (its processes start
// at the first decode, never before), and the numbers that keep the names the bridge gives
// unique in the process (each web view's script world, each tray icon's name on the bus).
#pragma once

#include <cstdint>

#include "shell/app.hpp"
#include "shell/events.hpp"
#include "shell/gtk/images/decoder.hpp"
#include "shell/gtk/window_index.hpp"

namespace keluna::shell::gtk {

struct BridgeHost {
    const Settings& settings;
    const PackageInfo& package;
    EventBus& events;
    const WindowIndex& windows;
    ImageDecoder decoder{decoder_beside_module()};
    std::uint64_t next_world = 1;
    std::uint64_t next_tray = 1;
};

}  // namespace keluna::shell::gtk
