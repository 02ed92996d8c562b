// Serving one bridge message: the envelope checked, the permission decided, then the request
// served, by the engine-neutral code here or, for what only the engine knows, by the backend
// (engine.hpp).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/bridge/call.hpp"
#include "shell/result.hpp"

namespace keluna::shell::bridge {

// The answer to one message from the bridge's script: the JSON text of the request's value,
// or the text of its rejection, which names the request whenever the message named one.
//
// The decision uses the URL the engine gives. The URL that the bridge's own script saw in its
// document must have the same origin, or the request is refused: the two differ only while
// the web view moves from one document to the next, when a request of the old document must
// not be judged as the new one's.
[[nodiscard]] Result<std::string> answer(Services& services, const EngineSender& sender,
                                         std::string_view message_text);

// The answer of a request that answers later, as answer() gives it.
using Reply = std::function<void(Result<std::string> answer)>;

// As answer(), for a backend that can answer later: the answer of a request that takes time
// (decoding an image) goes to `later` once, perhaps before this returns, and this returns
// nullopt; `later` is never called once the page's document has gone (its resources were
// cleared). Any other request's answer is returned, and `later` is not called. The answer()
// above takes a later answer only when it comes at once.
[[nodiscard]] std::optional<Result<std::string>> answer(Services& services,
                                                        const EngineSender& sender,
                                                        std::string_view message_text, Reply later);

}  // namespace keluna::shell::bridge
