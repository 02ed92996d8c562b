// What the shell and the routing know of URL schemes, in one table: which leave the window,
// which the opener may hand to the system, which the page scripts catch on a click, and which
// name documents that a page made itself. Each set differs for a reason given in the table's
// rows (schemes.cpp); everything else, in C++ or in a page script, asks this table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace keluna::shell::links {

// A navigation to a URL of this scheme leaves the window for the system's handler.
[[nodiscard]] bool leaves_window(std::string_view scheme) noexcept;

// The web's schemes: the only ones with hosts to compare (sign-in hosts, the portal's host).
[[nodiscard]] bool is_web_scheme(std::string_view scheme) noexcept;

// The web's scheme whose connections are encrypted: a page of any other is "Not secure".
[[nodiscard]] bool is_encrypted_web_scheme(std::string_view scheme) noexcept;

// A document that a page made itself (about:, blob:, data:): it has no address of its own to
// open elsewhere, and counts as the doing of the site that made it.
[[nodiscard]] bool is_made_by_page(std::string_view scheme) noexcept;

// A script to run in the page (javascript:), never an address to open.
[[nodiscard]] bool runs_script(std::string_view scheme) noexcept;

// The opener may hand a URL of this scheme to the system at all.
[[nodiscard]] bool is_handed_to_system(std::string_view scheme) noexcept;

// The page bootstrap script's click handler: protocols ("https:") of links it compares with
// the portal's host.
[[nodiscard]] std::vector<std::string> bootstrap_click_protocols();

// The link-opening facility's page script: protocols of links aimed at a new window (target
// "_blank", or Control or Shift held) that it sends to a new window.
[[nodiscard]] std::vector<std::string> new_window_link_protocols();

}  // namespace keluna::shell::links
