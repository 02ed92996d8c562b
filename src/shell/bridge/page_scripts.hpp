// The page scripts of the script bridge, and the names they share with the shell. The scripts
// are the files in scripts/, compiled in at build time (cmake/page_scripts.cmake).
//
// What a page sees: one global function, neither enumerable, writable nor configurable,
//
//   __KELUNA_INVOKE__(name, args = {}) → Promise
//
// which resolves with the request's answer (a JSON value) or rejects with an Error whose
// message names the request. `args` is a JSON object. The requests that register a listener
// ("events.listen", "application.add_listener") take a `handler` function in `args`, which
// stays in the page; they resolve with the listener's id, and the handler is called with
// {event, id, payload} for each event. "events.unlisten" and "application.remove_listener" end
// a listener by {id}; "resources.release" releases any resource by {id}, a listener included.
// docs/bridge.md is the page authors' reference.
#pragma once

#include <string>
#include <string_view>

namespace keluna::shell::bridge {

// The one global that pages see of the bridge: __KELUNA_INVOKE__(name, args) → Promise.
inline constexpr std::string_view kEntryPointName = "__KELUNA_INVOKE__";

// The message handler of the page's requests, in the page's world: "<document token>\n
// <arguments as JSON text, or nothing>\n<name>". Every frame's page can post to it; the shell
// answers only the document that the bridge's script named.
inline constexpr char kBridgeHandlerName[] = "kelunaBridge";
// The message handler in the bridge's own script world, where only the bridge's script posts:
// "<document token>\n<the document's address>", once a document of the top frame starts.
inline constexpr char kDocumentHandlerName[] = "kelunaBridgeDocument";

// scripts/bridge_world.js: runs in the bridge's script world (top frame, document start):
// names the document to the shell with a token, hands the token to the entry point, and hands
// the shell's event deliveries to the page. Defines __kelunaBridgeDeliver(document, detail) in
// its world, which the shell calls to deliver an event.
[[nodiscard]] std::string_view bridge_world_script() noexcept;

// Runs in the page's world (top frame, document start): defines the entry point. It is
// scripts/page_entry.js applied to the request table's names of the requests that add and
// remove a listener.
[[nodiscard]] std::string page_entry_script();
[[nodiscard]] std::string_view page_entry_function() noexcept;

}  // namespace keluna::shell::bridge
