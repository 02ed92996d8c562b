// The bridge's requests: every name that a family or a facility defines, and which of them
// the default permission table grants. Names are "<family>.<action>" in snake_case.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace keluna::shell::bridge {

enum class Family : std::uint8_t {
    application,
    events,
    images,
    menus,
    paths,
    resources,
    tray,
    webviews,
    windows,
    // Facilities: they define requests of their own, which no grant of this shell covers.
    links,
    deep_link,
};

struct RequestInfo {
    std::string_view name;
    Family family;
    // Granted by the default table to the application's own origin in the window "main".
    bool granted;
};

// Every defined request, grouped by family.
[[nodiscard]] std::span<const RequestInfo> request_catalogue() noexcept;

// nullptr for a name that no family or facility defines.
[[nodiscard]] const RequestInfo* find_request(std::string_view name) noexcept;

// The family's name as request names carry it ("webviews", "deep_link").
[[nodiscard]] std::string_view family_name(Family family) noexcept;

// The part of a request name after the family and its dot ("inner_size" of "windows.inner_size").
[[nodiscard]] std::string_view action_of(std::string_view request) noexcept;

}  // namespace keluna::shell::bridge
