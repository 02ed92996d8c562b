// The table of schemes: what each scheme is for, and the lists the page scripts get.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/links/schemes.hpp"

namespace keluna::shell::links {
namespace {

TEST(Schemes, EachSchemeHasItsRoles) {
    const struct {
        const char* scheme;
        bool leaves_window;
        bool web;
        bool handed;
        bool encrypted = false;
        bool made_by_page = false;
        bool script = false;
    } cases[] = {
        {"http", false, true, true},
        {"https", false, true, true, true},
        {"mailto", true, false, true},
        {"tel", true, false, true},
        {"sms", true, false, true},
        {"facetime", true, false, true},
        // Handed over when a page asks for a new window, but not sent away by a navigation.
        {"facetime-audio", false, false, true},
        // Never handed to the system: local files, scripts, pages' own documents, this
        // application's own scheme.
        {"file", false, false, false},
        {"javascript", false, false, false, false, false, true},
        {"data", false, false, false, false, true},
        {"blob", false, false, false, false, true},
        {"about", false, false, false, false, true},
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
        EXPECT_EQ(is_encrypted_web_scheme(c.scheme), c.encrypted) << c.scheme;
        EXPECT_EQ(is_made_by_page(c.scheme), c.made_by_page) << c.scheme;
        EXPECT_EQ(runs_script(c.scheme), c.script) << c.scheme;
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
}  // namespace keluna::shell::links
