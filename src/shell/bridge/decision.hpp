// Whether a page may make a bridge request: the permission table's decision for one sender.
#pragma once

#include <string>
#include <string_view>

#include "shell/bridge/permissions.hpp"
#include "shell/settings.hpp"
#include "url/url.hpp"

namespace keluna::shell::bridge {

enum class Verdict {
    allowed,
    not_allowed,     // defined by a family or facility, but no grant covers this sender
    does_not_exist,  // no family or facility defines the name
};

struct Decision {
    Verdict verdict = Verdict::not_allowed;
    std::string refusal;  // empty when allowed; otherwise names the request
};

// Who is asking, as the engine knows it.
struct Sender {
    const url::Url& page;  // the document's URL
    std::string_view window_label;
    std::string_view webview_label;
};

// Glob over a label: "*" matches any run of bytes (also none), "?" exactly one byte.
[[nodiscard]] bool matches_glob(std::string_view pattern, std::string_view text) noexcept;

// Same scheme, host and port; user info, path, query and fragment play no part.
[[nodiscard]] bool same_origin(const url::Url& a, const url::Url& b) noexcept;

// `own` is the application's own URL (its origin is what a grant's own_origin_only means);
// nullptr when the application has none, so that no grant limited to it applies.
[[nodiscard]] Decision decide(const PermissionTable& table, const url::Url* own,
                              std::string_view request, const Sender& sender);

// The same against the application's settings: its table and its portal URL.
[[nodiscard]] Decision decide(const Settings& settings, std::string_view request,
                              const Sender& sender);

// The refusal texts, also for refusals decided elsewhere.
[[nodiscard]] std::string not_allowed_text(std::string_view request);
[[nodiscard]] std::string does_not_exist_text(std::string_view request);

}  // namespace keluna::shell::bridge
