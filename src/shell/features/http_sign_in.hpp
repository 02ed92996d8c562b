// The words of the sign-in dialog for a site's own HTTP sign-in (Basic or Digest), which the
// engine hands the shell: which site or proxy asks, named as its address names it (the host,
// and the port where it is not the scheme's default), and what the site says of itself (its
// realm), kept to one bounded line. No engine types.
#pragma once

#include <string>
#include <string_view>

namespace keluna::shell::features {

struct HttpSignInText {
    std::string heading;  // "Sign in to 127.0.0.2:38641", "The proxy proxy.example:3128 asks…"
    std::string realm;    // "The site says: “Bookings”", or "" when it says nothing
};

// The site that asks, by its origin's scheme, host and port, the port 0 where it is the scheme's
// default (as the engine reports it); for a proxy, `host` and `port` name the proxy instead.
[[nodiscard]] HttpSignInText site_sign_in_text(std::string_view scheme, std::string_view host,
                                               unsigned port, std::string_view realm);
[[nodiscard]] HttpSignInText proxy_sign_in_text(std::string_view host, unsigned port,
                                                std::string_view realm);

}  // namespace keluna::shell::features
