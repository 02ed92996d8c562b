// The other-site bar's text: every page not of the portal is named, by its own site or its
// maker's, with "Not secure" and both ends of the host in sight.
#include <gtest/gtest.h>

#include "shell/features/host_bar.hpp"

namespace keluna::shell::features {
namespace {

constexpr std::string_view kPortal = "https://keluna.solvanta.com";

TEST(HostBar, NamesEveryPageThatIsNotThePortals) {
    const struct {
        const char* page;
        const char* creator;  // nullptr: not known
        std::optional<std::string> text;
    } cases[] = {
        {"https://keluna.solvanta.com/bookings", nullptr, std::nullopt},
        {"https://pay.example/checkout?x=1", nullptr, "pay.example"},
        {"http://pay.example:8080/", nullptr, "Not secure \u2014 pay.example:8080"},
        {"http://keluna.solvanta.com/", nullptr, "Not secure \u2014 keluna.solvanta.com"},
        {"https://keluna.solvanta.com:444/", nullptr, "keluna.solvanta.com:444"},
        // A blob: page carries the site that made it.
        {"blob:https://pay.example/0f1e", "https://keluna.solvanta.com/", "pay.example"},
        {"blob:https://keluna.solvanta.com/0f1e", nullptr, std::nullopt},
        // about: and data: pages are their maker's: the page shown before.
        {"about:blank", "http://pay.example/", "Not secure \u2014 pay.example"},
        {"about:blank", "https://keluna.solvanta.com/", std::nullopt},
        {"data:text/html,hi", "https://pay.example/", "pay.example"},
        {"about:blank", nullptr, std::nullopt},
        // Without a maker to name, the kind of page: never an empty bar, never the portal.
        {"data:text/html,hi", nullptr, "data:"},
        {"about:srcdoc", "about:blank", "about:"},
        {"file:///tmp/x.html", nullptr, "file:"},
    };
    for (const auto& c : cases) {
        const auto page = url::parse(c.page);
        ASSERT_TRUE(page) << c.page;
        std::optional<url::Url> creator;
        if (c.creator != nullptr) {
            creator = url::parse(c.creator);
        }
        EXPECT_EQ(host_bar_text(*page, creator ? &*creator : nullptr, kPortal), c.text)
            << c.page << " made by " << (c.creator ? c.creator : "no one known");
    }
}

TEST(HostBar, ALongHostIsCutInTheMiddle) {
    const std::string host = std::string(200, 'a') + ".keluna.solvanta.com.attacker.example";
    const auto page = url::parse("http://" + host + "/");
    ASSERT_TRUE(page);
    const auto text = host_bar_text(*page, nullptr, kPortal);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->starts_with("Not secure \u2014 aaaa")) << *text;
    EXPECT_TRUE(text->ends_with("attacker.example")) << *text;
    EXPECT_NE(text->find("\u2026"), std::string::npos);
    EXPECT_EQ(cut_in_the_middle("abcdefghij", 5), "ab\u2026ij");
    EXPECT_EQ(cut_in_the_middle("abcde", 5), "abcde");
}

}  // namespace
}  // namespace keluna::shell::features
