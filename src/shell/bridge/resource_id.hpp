// One numbering for everything a page holds in the shell (listeners, images, menus and their
// items, tray icons): a number names one resource of one web view, and is never given twice
// in the web view's life, so a number of a document that has gone names nothing.
#pragma once

#include <cstdint>

namespace keluna::shell::bridge {

using ResourceId = std::uint64_t;

}  // namespace keluna::shell::bridge
