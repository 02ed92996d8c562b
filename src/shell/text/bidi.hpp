// Text of a page's that the shell shows on the desktop (a menu item's text, a tray icon's title
// and tooltip) beside text that is not the page's: the panel's, the shell's, a screen reader's.
#pragma once

#include <string>
#include <string_view>

namespace keluna::shell::text {

// `text` (well-formed UTF-8) with its bidirectional controls kept within it. Embeddings,
// overrides and marks (U+202A to U+202E, U+200E, U+200F, U+061C) and isolates (U+2066 to
// U+2069) act on all that follows them in a line, until they are closed: a title ending in a
// right-to-left override would turn around what the panel writes after it. A line that holds
// any of them is wrapped in a first-strong isolate (U+2068 … U+2069), which ends every
// embedding and override begun inside it and keeps its direction from its neighbours; isolates
// the line leaves open are closed first, and a pop-directional-isolate that closes nothing of
// the line's is dropped, since it would close the wrapper early. Lines without controls, and
// line feeds, stay as they are.
[[nodiscard]] std::string isolated(std::string_view text);

}  // namespace keluna::shell::text
