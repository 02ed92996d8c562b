#include "shell/features/http_sign_in.hpp"

#include "shell/text/i18n.hpp"
#include "shell/text/message_text.hpp"
#include "url/url.hpp"

namespace keluna::shell::features {
namespace {

std::string realm_line(std::string_view realm) {
    if (realm.empty()) {
        return {};
    }
    // The site's own words, as plain text on one line: never markup, never a page of text.
    // TRANSLATORS: {realm} is what the site says of itself, its own words, in quotes.
    return text::fill(_("The site says: \u201C{realm}\u201D"),
                      {{"realm", text::cut_for_message(realm)}});
}

}  // namespace

HttpSignInText site_sign_in_text(std::string_view scheme, std::string_view host, unsigned port,
                                 std::string_view realm) {
    // The site as its address names it: host, and ":port" only where it is not the scheme's
    // default (the engine's own dialog wrote a default port as ":0"). The URL library writes
    // the host as an address does (IPv6 in brackets, IDNA) and leaves out a default port.
    std::string origin = std::string(scheme) + "://";
    const bool ipv6 = host.find(':') != std::string_view::npos && !host.starts_with('[');
    origin += ipv6 ? "[" + std::string(host) + "]" : std::string(host);
    if (port != 0) {
        origin += ":" + std::to_string(port);
    }
    const auto parsed = url::parse(origin + "/");
    const std::string site = parsed && parsed->host() && !parsed->hostname().empty()
                                 ? parsed->host_and_port()
                                 : text::cut_for_message(host);
    // TRANSLATORS: {site} is a host, with its port where it is not the usual one.
    return {text::fill(_("Sign in to {site}"), {{"site", site}}), realm_line(realm)};
}

HttpSignInText proxy_sign_in_text(std::string_view host, unsigned port, std::string_view realm) {
    std::string proxy = text::cut_for_message(host);
    if (port != 0) {
        proxy += ":" + std::to_string(port);
    }
    return {text::fill(_("The proxy {proxy} asks you to sign in"), {{"proxy", proxy}}),
            realm_line(realm)};
}

}  // namespace keluna::shell::features
