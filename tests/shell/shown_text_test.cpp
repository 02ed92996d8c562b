// Texts of a page's that the shell puts on the desktop beside other text: their bidirectional
// controls stay within them, and where markup is read (a tray icon's tooltip) they are escaped;
// as tables of cases.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "shell/text/bidi.hpp"
#include "shell/text/markup.hpp"

namespace keluna::shell::text {
namespace {

// The controls by name, for readable cases.
constexpr std::string_view RLO = "\u202E";
constexpr std::string_view PDF = "\u202C";
constexpr std::string_view RLE = "\u202B";
constexpr std::string_view RLM = "\u200F";
constexpr std::string_view LRI = "\u2066";
constexpr std::string_view RLI = "\u2067";
constexpr std::string_view FSI = "\u2068";
constexpr std::string_view PDI = "\u2069";

std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const std::string_view part : parts) {
        out += part;
    }
    return out;
}

TEST(ShownText, BidirectionalControlsStayWithinTheirText) {
    struct Case {
        std::string what;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"no control", "Booking 42", "Booking 42"},
        {"right-to-left letters are no controls", "\u05E9\u05DC\u05D5\u05DD 42",
         "\u05E9\u05DC\u05D5\u05DD 42"},
        {"an override left open", join({"Invoice ", RLO, "fdp.exe"}),
         join({FSI, "Invoice ", RLO, "fdp.exe", PDI})},
        {"an embedding closed", join({RLE, "x", PDF}), join({FSI, RLE, "x", PDF, PDI})},
        {"a mark", join({"42", RLM}), join({FSI, "42", RLM, PDI})},
        {"a pop that would close the wrapper is dropped", join({"a", PDI, RLO, "b"}),
         join({FSI, "a", RLO, "b", PDI})},
        {"isolates left open are closed first", join({RLI, "x", LRI, "y"}),
         join({FSI, RLI, "x", LRI, "y", PDI, PDI, PDI})},
        {"isolates of the text's own stay", join({LRI, "a", PDI, "b"}),
         join({FSI, LRI, "a", PDI, "b", PDI})},
        {"each line on its own: a line feed ends every control anyway",
         join({"today", "\n", RLO, "2 bookings", "\n", "done"}),
         join({"today", "\n", FSI, RLO, "2 bookings", PDI, "\n", "done"})},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isolated(c.text), c.shown) << c.what;
    }
}

TEST(ShownText, MarkupShowsAsTheTextItIs) {
    struct Case {
        std::string_view text;
        std::string_view escaped;
    };
    const Case cases[] = {
        {"2 bookings today", "2 bookings today"},
        {R"(<a href="https://elsewhere.example/">Pay now</a>)",
         "&lt;a href=&quot;https://elsewhere.example/&quot;&gt;Pay now&lt;/a&gt;"},
        {R"(<img src="http://tracker.example/p.png">)",
         "&lt;img src=&quot;http://tracker.example/p.png&quot;&gt;"},
        {"Smith & Sons' <b>", "Smith &amp; Sons&#39; &lt;b&gt;"},
        {"&amp; stays text", "&amp;amp; stays text"},
        {"two\nlines", "two\nlines"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escape_html(c.text), c.escaped) << c.text;
    }
}

}  // namespace
}  // namespace keluna::shell::text
