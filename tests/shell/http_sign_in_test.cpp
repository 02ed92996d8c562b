// What the sign-in dialog for a site's own HTTP sign-in says.
#include <gtest/gtest.h>

#include <string>

#include "shell/features/http_sign_in.hpp"

namespace keluna::shell {
namespace {

TEST(HttpSignIn, NamesTheSiteAsItsAddressDoes) {
    const struct {
        std::string_view scheme;
        std::string_view host;
        unsigned port;
        std::string_view heading;
    } cases[] = {
        {"http", "127.0.0.2", 38641, "Sign in to 127.0.0.2:38641"},
        // The scheme's default port (0, as the engine reports it) is no part of the address.
        {"http", "127.0.0.2", 0, "Sign in to 127.0.0.2"},
        {"https", "portal.example", 443, "Sign in to portal.example"},
        {"https", "::1", 8443, "Sign in to [::1]:8443"},
        {"https", "[::1]", 8443, "Sign in to [::1]:8443"},
        {"https",
         "B\xC3\xBC"
         "cher.example",
         0, "Sign in to xn--bcher-kva.example"},
        // Not a host the URL library reads: shown as given, on one bounded line.
        {"https", "bad\x01host", 0, "Sign in to bad\xEF\xBF\xBDhost"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(features::site_sign_in_text(c.scheme, c.host, c.port, "").heading, c.heading)
            << c.host;
    }
}

TEST(HttpSignIn, TheSitesWordsStayOnOneBoundedLine) {
    EXPECT_EQ(features::site_sign_in_text("http", "a.example", 0, "Bookings").realm,
              "The site says: \u201CBookings\u201D");
    EXPECT_EQ(features::site_sign_in_text("http", "a.example", 0, "").realm, "");
    EXPECT_EQ(features::site_sign_in_text("http", "a.example", 0, "<b>two\nlines</b>").realm,
              "The site says: \u201C<b>two\xEF\xBF\xBDlines</b>\u201D");
    const std::string long_realm(5000, 'r');
    EXPECT_LT(features::site_sign_in_text("http", "a.example", 0, long_realm).realm.size(), 600u);
}

TEST(HttpSignIn, NamesAProxyWithItsPort) {
    EXPECT_EQ(features::proxy_sign_in_text("proxy.example", 3128, "").heading,
              "The proxy proxy.example:3128 asks you to sign in");
    EXPECT_EQ(features::proxy_sign_in_text("proxy.example", 0, "Office").heading,
              "The proxy proxy.example asks you to sign in");
}

}  // namespace
}  // namespace keluna::shell
