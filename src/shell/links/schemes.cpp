#include "shell/links/schemes.hpp"

#include <algorithm>
#include <array>

namespace keluna::shell::links {
namespace {

struct Scheme {
    std::string_view name;
    // Navigations leave the window: the communication handlers. Web addresses leave it only
    // as sign-in pages, decided by host and path, not by scheme.
    bool leaves_window;
    // Web addresses: they have hosts, which the navigation policy and the bootstrap script
    // compare with the sign-in hosts and the portal's.
    bool web;
    // The opener hands it over: what a browser or a communication handler should get from web
    // content. Wider than `leaves_window`, because new-window requests and clicks on links of
    // other hosts arrive at the opener too ("facetime-audio" from window.open, say). Never a
    // local file, another application's scheme, or this application's own: its sign-in
    // results arrive only from outside.
    bool handed_to_system;
    // Links aimed at a new window that the link-opening script sends to one: the web, and the
    // mail and phone links portals put beside them. Other schemes keep the web view's own
    // handling, which asks the navigation policy.
    bool opened_from_new_window_link;
    // Web addresses whose connection is encrypted.
    bool encrypted = false;
    // Documents a page made itself, with no address of their own to open anywhere else.
    bool made_by_page = false;
    // Scripts to run in the page.
    bool script = false;
};

constexpr std::array kSchemes = std::to_array<Scheme>({
    {"http", false, true, true, true},
    {"https", false, true, true, true, true},
    {"mailto", true, false, true, true},
    {"tel", true, false, true, true},
    {"sms", true, false, true, false},
    {"facetime", true, false, true, false},
    {"facetime-audio", false, false, true, false},
    {"about", false, false, false, false, false, true},
    {"blob", false, false, false, false, false, true},
    {"data", false, false, false, false, false, true},
    {"javascript", false, false, false, false, false, false, true},
});

// Whether `name` is a scheme of the table with `role`.
bool has(std::string_view name, bool Scheme::*role) noexcept {
    const auto* found = std::find_if(kSchemes.begin(), kSchemes.end(),
                                     [name](const Scheme& scheme) { return scheme.name == name; });
    return found != kSchemes.end() && (*found).*role;
}

std::vector<std::string> protocols(bool Scheme::*role) {
    std::vector<std::string> names;
    for (const Scheme& scheme : kSchemes) {
        if (scheme.*role) {
            names.push_back(std::string(scheme.name) + ':');
        }
    }
    return names;
}

}  // namespace

bool leaves_window(std::string_view scheme) noexcept {
    return has(scheme, &Scheme::leaves_window);
}

bool is_web_scheme(std::string_view scheme) noexcept {
    return has(scheme, &Scheme::web);
}

bool is_encrypted_web_scheme(std::string_view scheme) noexcept {
    return has(scheme, &Scheme::encrypted);
}

bool is_made_by_page(std::string_view scheme) noexcept {
    return has(scheme, &Scheme::made_by_page);
}

bool runs_script(std::string_view scheme) noexcept {
    return has(scheme, &Scheme::script);
}

bool is_handed_to_system(std::string_view scheme) noexcept {
    return has(scheme, &Scheme::handed_to_system);
}

std::vector<std::string> bootstrap_click_protocols() {
    return protocols(&Scheme::web);
}

std::vector<std::string> new_window_link_protocols() {
    return protocols(&Scheme::opened_from_new_window_link);
}

}  // namespace keluna::shell::links
