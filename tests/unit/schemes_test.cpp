// The routing's table of schemes: what each scheme is for, and the lists the page scripts get.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "routing/schemes.hpp"

namespace keluna {
namespace {

TEST(Schemes, EachSchemeHasItsRoles) {
    const struct {
        const char* scheme;
        bool leaves_window;
        bool web;
        bool handed;
    } cases[] = {
        {"http", false, true, true},
        {"https", false, true, true},
        {"mailto", true, false, true},
        {"tel", true, false, true},
        {"sms", true, false, true},
        {"facetime", true, false, true},
        // Handed over when a page asks for a new window, but not sent away by a navigation.
        {"facetime-audio", false, false, true},
        // Never handed to the system: local files, scripts, this application's own scheme.
        {"file", false, false, false},
        {"javascript", false, false, false},
        {"data", false, false, false},
        {"blob", false, false, false},
        {"about", false, false, false},
        {"com.solvanta.keluna", false, false, false},
        {"ftp", false, false, false},
        // Exact names only: the URL parser has lower-cased schemes already.
        {"HTTPS", false, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(leaves_window(c.scheme), c.leaves_window) << c.scheme;
        EXPECT_EQ(is_web_scheme(c.scheme), c.web) << c.scheme;
        EXPECT_EQ(is_handed_to_system(c.scheme), c.handed) << c.scheme;
    }
}

TEST(Schemes, PageScriptsGetProtocolsOfTheTable) {
    EXPECT_EQ(bootstrap_click_protocols(), (std::vector<std::string>{"http:", "https:"}));
    EXPECT_EQ(new_window_link_protocols(),
              (std::vector<std::string>{"http:", "https:", "mailto:", "tel:"}));
    // Whatever a script catches, the opener may hand over.
    for (const auto& list : {bootstrap_click_protocols(), new_window_link_protocols()}) {
        for (const std::string& protocol : list) {
            EXPECT_TRUE(is_handed_to_system(protocol.substr(0, protocol.size() - 1))) << protocol;
        }
    }
}

}  // namespace
}  // namespace keluna
