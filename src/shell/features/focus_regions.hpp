// F6 and Shift+F6 move the keyboard between the regions of the window: the page, then each bar
// the window shows above it (find, another host's bar, a permission question) and the
// downloads entry over it, round to the page again; so a keyboard or screen-reader user reaches
// "Back to KELUNA" or "Allow" without a mouse. No engine types.
#pragma once

#include <cstddef>
#include <optional>

namespace keluna::shell::features {

// The region F6 (forward) or Shift+F6 moves to, of `count` regions in their order (the page
// first): `current` holds the keyboard focus, nullopt where none does (the menu bar): then the
// page counts as current. `count` includes the page, so it is at least 1.
[[nodiscard]] std::size_t next_region(std::size_t count, std::optional<std::size_t> current,
                                      bool forward);

}  // namespace keluna::shell::features
