// The bridge's requests in one table: every name that a family or a facility defines, which
// of them the default permission table grants, what serves each one this shell provides, and
// what the page's entry point does with it. The server's dispatch (to its own handlers, or to
// the backend's Engine::answer for what only the backend can answer), the default permission
// table and the entry point's lists of listener requests are all read from it. Names are
// "<family>.<action>" in snake_case.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "shell/bridge/engine.hpp"
#include "shell/result.hpp"

namespace keluna::shell::bridge {

struct Call;  // one request being served (server.hpp)

// Serves one request, after its permission check.
using Handler = Result<nlohmann::json> (*)(Call& call);

// Serves one request whose answer takes time (decoding an image), after its permission check:
// the answer goes to `answer` once, at once or later from the event loop, or never when the
// page's document goes first.
using Answer = std::function<void(Result<nlohmann::json> value)>;
using LaterHandler = void (*)(Call& call, Answer answer);

// What the page's entry point does with a request besides sending it.
enum class PageRole : std::uint8_t {
    send,              // only sends it
    adds_listener,     // its "handler" function stays in the page, keyed by the answer
    removes_listener,  // its "id" may name a listener, which the page drops once it is ended
};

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
    // What serves it: a handler of the shell's, one whose answer comes later, or the backend's
    // answer to the engine request; none for a request that this shell does not provide.
    Handler handler = nullptr;
    PageRole page_role = PageRole::send;
    std::optional<EngineRequest> engine = std::nullopt;
    LaterHandler later = nullptr;

    [[nodiscard]] constexpr bool provided() const noexcept {
        return handler != nullptr || engine.has_value() || later != nullptr;
    }
};

// Every defined request, grouped by family.
[[nodiscard]] std::span<const RequestInfo> request_catalogue() noexcept;

// nullptr for a name that no family or facility defines.
[[nodiscard]] const RequestInfo* find_request(std::string_view name) noexcept;

// The name of the request that the backend answers as `request`.
[[nodiscard]] std::string_view engine_request_name(EngineRequest request) noexcept;

// The family's name as request names carry it ("webviews", "deep_link").
[[nodiscard]] std::string_view family_name(Family family) noexcept;

// The names of the requests that the page's entry point treats in `role`, as a JSON array.
[[nodiscard]] std::string request_names_json(PageRole role);

}  // namespace keluna::shell::bridge
