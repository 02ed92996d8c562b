#include "shell/bridge/decision.hpp"

#include <algorithm>
#include <vector>

#include "shell/bridge/catalogue.hpp"

namespace keluna::shell::bridge {
namespace {

bool grant_covers(const Grant& grant, bool own_origin, const Sender& sender) {
    if (grant.own_origin_only && !own_origin) {
        return false;
    }
    const auto matches = [](const std::vector<std::string>& patterns, std::string_view label) {
        return std::any_of(patterns.begin(), patterns.end(), [label](const std::string& pattern) {
            return matches_glob(pattern, label);
        });
    };
    return matches(grant.window_patterns, sender.window_label) ||
           matches(grant.webview_patterns, sender.webview_label);
}

bool entry_covers(const std::map<std::string, std::vector<Grant>, std::less<>>& entries,
                  std::string_view request, bool own_origin, const Sender& sender) {
    const auto found = entries.find(request);
    if (found == entries.end()) {
        return false;
    }
    return std::any_of(found->second.begin(), found->second.end(),
                       [&](const Grant& grant) { return grant_covers(grant, own_origin, sender); });
}

}  // namespace

bool matches_glob(std::string_view pattern, std::string_view text) noexcept {
    // Iterative matching with one backtrack point: the last "*" seen.
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::string_view::npos;
    std::size_t resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool same_origin(const url::Url& a, const url::Url& b) noexcept {
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

std::string not_allowed_text(std::string_view request) {
    return "request \"" + std::string(request) + "\" is not allowed for this page";
}

std::string does_not_exist_text(std::string_view request) {
    return "request \"" + std::string(request) + "\" does not exist";
}

Decision decide(const PermissionTable& table, const url::Url* own, std::string_view request,
                const Sender& sender) {
    if (find_request(request) == nullptr) {
        return {Verdict::does_not_exist, does_not_exist_text(request)};
    }
    const bool own_origin = own != nullptr && same_origin(sender.page, *own);
    // Denied entries win over allowed ones.
    if (entry_covers(table.denied, request, own_origin, sender) ||
        !entry_covers(table.allowed, request, own_origin, sender)) {
        return {Verdict::not_allowed, not_allowed_text(request)};
    }
    return {Verdict::allowed, {}};
}

Decision decide(const Settings& settings, std::string_view request, const Sender& sender) {
    return decide(settings.permissions, std::get_if<url::Url>(&settings.portal_url), request,
                  sender);
}

}  // namespace keluna::shell::bridge
