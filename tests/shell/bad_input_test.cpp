// Inputs from outside that once cost unbounded time or memory, each with the answer it gets now:
// the URL parser's longest hosts, deliveries of links, the command line, and bridge messages.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "recording_engine.hpp"
#include "shell/app.hpp"
#include "shell/bridge/listeners.hpp"
#include "shell/bridge/permission_table.hpp"
#include "shell/bridge/resources.hpp"
#include "shell/bridge/server.hpp"
#include "shell/links/command_line.hpp"
#include "shell/links/delivery_bounds.hpp"
#include "url/url.hpp"

namespace keluna::shell {
namespace {

using Json = nlohmann::json;

std::string repeated(std::string_view piece, std::size_t bytes) {
    std::string out;
    while (out.size() + piece.size() <= bytes) {
        out += piece;
    }
    return out;
}

TEST(BadInput, HostsOfManyNonAsciiLabels) {
    struct Case {
        std::string input;
        bool parses;
    };
    const Case cases[] = {
        // 1 MB of "é.": longer than any name a resolver takes, refused before IDNA.
        {"http://" + repeated("\xC3\xA9.", 1 << 20), false},
        // Just over the cap (255 octets at 4 bytes a character), and just under it.
        {"http://" + repeated("\xC3\xA9.", 1023), false},
        {"http://" + repeated("\xC3\xA9.", 1020) + "/x", true},
        // All ASCII: never goes to IDNA, so no cap.
        {"http://" + repeated("e.", 1 << 20), true},
    };
    for (const Case& c : cases) {
        const auto url = url::parse(c.input);
        EXPECT_EQ(url.has_value(), c.parses) << c.input.substr(0, 40) << "… " << c.input.size();
        if (url) {
            EXPECT_EQ(url->validate(), std::nullopt);
            EXPECT_TRUE(
                url->hostname().starts_with(c.input[7] == 'e' ? "e.e." : "xn--9ca.xn--9ca."));
        }
    }
}

TEST(BadInput, DeliveriesOfLinks) {
    const std::string callback = "com.solvanta.keluna://auth/callback?code=1";
    struct Case {
        const char* what;
        std::vector<std::string> links;
        std::size_t kept;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"100,000 links",
         std::vector<std::string>(100000, callback),
         64,
         {"dropped 99936 links of a delivery of 100000: at most 64 are taken at a time"}},
        {"64 links", std::vector<std::string>(64, callback), 64, {}},
        {"a link of 64 KiB and one byte",
         {callback, callback + std::string(links::kMaxLinkBytes + 1 - callback.size(), 'x')},
         1,
         {"dropped 1 link longer than 65536 bytes (the longest has 65537)"}},
        {"a link of 64 KiB",
         {callback + std::string(links::kMaxLinkBytes - callback.size(), 'x')},
         1,
         {}},
        {"bytes that are not UTF-8",
         {callback + "\xFF", callback, "https://x/\xC3\x28", "https://x/\xED\xA0\x80"},
         1,
         {"dropped 3 links that are not UTF-8 text"}},
        {"every bound at once",
         [&] {
             std::vector<std::string> links(70, callback);
             links[0] = std::string(100000, 'x');
             links[1] = "\xC0\xAF";
             return links;
         }(),
         62,
         {"dropped 6 links of a delivery of 70: at most 64 are taken at a time",
          "dropped 1 link longer than 65536 bytes (the longest has 100000)",
          "dropped 1 link that is not UTF-8 text"}},
    };
    for (const Case& c : cases) {
        const links::TakenLinks taken = links::take_links(c.links);
        EXPECT_EQ(taken.links.size(), c.kept) << c.what;
        EXPECT_EQ(taken.dropped, c.lines) << c.what;
    }

    // Only the links that can be taken are looked at.
    std::size_t asked = 0;
    const links::TakenLinks taken = links::take_links(1000000, [&](std::size_t i) {
        ++asked;
        return callback + std::to_string(i);
    });
    EXPECT_EQ(asked, links::kMaxLinksPerDelivery);
    EXPECT_EQ(taken.links.back(), callback + "63");
}

TEST(BadInput, CommandLines) {
    PackageInfo package;
    package.name = "KELUNA";
    package.version = text::SemVer::parse("0.1.0").value();
    package.description = "KELUNA desktop shell";
    using Action = links::CommandLine::Action;
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        int status;
        std::vector<std::string> links;
        std::string text;  // the whole text, or its first line for help
    };
    const Case cases[] = {
        {{"/usr/bin/keluna"}, Action::run, 0, {}, ""},
        {{"keluna", "a:b", "-", "c:d"}, Action::run, 0, {"a:b", "-", "c:d"}, ""},
        {{"keluna", "--version", "a:b"}, Action::version, 0, {}, "KELUNA 0.1.0\n"},
        {{"/opt/keluna", "--help"}, Action::help, 0, {}, "Usage: keluna [LINK...]"},
        {{"keluna", "-h"}, Action::help, 0, {}, "Usage: keluna [LINK...]"},
        {{"keluna", "a:b", "--verbose"},
         Action::refuse,
         2,
         {},
         "keluna: unknown option --verbose (keluna --help lists the options)\n"},
        {{"keluna", "--bad\xFF"},
         Action::refuse,
         2,
         {},
         "keluna: unknown option (not UTF-8 text) (keluna --help lists the options)\n"},
        {{"keluna", "-" + std::string(10000, 'x')},
         Action::refuse,
         2,
         {},
         "keluna: unknown option -" + std::string(63, 'x') +
             " (keluna --help lists the options)\n"},
        {{"keluna", "--sign-in=https://user:pw@id.example/cb?code=SECRET#token"},
         Action::refuse,
         2,
         {},
         "keluna: unknown option --sign-in=https://id.example/cb (keluna --help lists the "
         "options)\n"},
        // "--" ends the options: what follows is a link, whatever it looks like.
        {{"keluna", "--", "--version", "-x", "--"}, Action::run, 0, {"--version", "-x", "--"}, ""},
    };
    for (const Case& c : cases) {
        const links::CommandLine command = links::read_command_line(c.arguments, package);
        const std::string context = c.arguments.size() > 1 ? c.arguments[1] : "(none)";
        EXPECT_EQ(command.action, c.action) << context;
        EXPECT_EQ(command.exit_status, c.status) << context;
        EXPECT_EQ(command.links, c.links) << context;
        if (c.action == Action::help) {
            EXPECT_EQ(command.text.substr(0, command.text.find('\n')), c.text);
            EXPECT_NE(command.text.find("KELUNA desktop shell"), std::string::npos);
        } else {
            EXPECT_EQ(command.text, c.text) << context;
        }
    }
}

// The bridge, served without an engine.
class FakeEngine final : public bridge::RecordingEngine {
public:
    Result<std::string> base_directory(bridge::paths::BaseDirectory) override {
        return Error{"none"};
    }
    Result<std::string> current_directory() override { return std::string("/"); }
    EventHandler delivery(const std::string&, bridge::ListenerId id,
                          const std::string& event) override {
        return [this, id, event](std::string_view payload) {
            delivered.push_back(bridge::event_detail(id, event, payload));
        };
    }
    std::vector<std::string> delivered;
};

class BadBridgeInput : public ::testing::Test {
protected:
    BadBridgeInput() {
        settings_.identifier = "com.solvanta.keluna.desktop";
        settings_.portal_url = url::parse("https://keluna.solvanta.com/").value();
        settings_.permissions = bridge::default_permission_table();
        package_.name = "KELUNA";
        package_.version = text::SemVer::parse("0.1.0").value();
    }

    static std::string message(std::string_view name, const std::string& args_text) {
        return "d\nhttps://keluna.solvanta.com/\n" + args_text + "\n" + std::string(name);
    }

    Result<std::string> send(const std::string& text) {
        bridge::Services services{settings_, package_, bus_, listeners_, engine_};
        return bridge::answer(
            services, bridge::EngineSender{"https://keluna.solvanta.com/", "main", "main"}, text);
    }

    Settings settings_;
    PackageInfo package_;
    EventBus bus_;
    bridge::PageResources listeners_;
    FakeEngine engine_;
};

TEST_F(BadBridgeInput, Messages) {
    const auto nested = [](std::size_t depth) {
        return R"({"paths": ["a"], "x": )" + std::string(depth, '[') + std::string(depth, ']') +
               "}";
    };
    struct Case {
        std::string what;
        std::string text;
        std::string answer;  // the refusal, or the answer's JSON text
    };
    const std::string too_deep =
        "the shell could not read the request: the message nests deeper than 64 levels";
    const Case cases[] = {
        // 4 MB of nesting: refused at the 65th level, before anything deeper is built.
        {"4 MB of arrays",
         message("paths.join", std::string(2 << 20, '[') + std::string((2 << 20) - 256, ']')),
         too_deep},
        {"64 levels in all", message("paths.join", nested(62)), R"("a")"},
        {"65 levels in all", message("paths.join", nested(63)), too_deep},
        {"over 4 MB", std::string((4 << 20) + 1, ' '),
         "the shell could not read the request: the message is longer than 4194304 bytes"},
        {"unterminated", message("paths.join", "{"),
         R"(the shell could not read the request: the arguments of request "paths.join" are )"
         "not JSON"},
        {"a payload over 64 KiB",
         message("events.emit", R"({"event": "e", "payload": ")" + std::string(70000, 'p') + "\"}"),
         R"(request "events.emit" failed: the payload is longer than 65536 bytes of JSON text)"},
    };
    for (const Case& c : cases) {
        const auto result = send(c.text);
        EXPECT_EQ(result ? result.value() : result.error().message, c.answer) << c.what;
    }
}

TEST_F(BadBridgeInput, ListenersAndTheWorkOfOneEmission) {
    for (std::size_t i = 0; i < bridge::kMaxListenersPerPage; ++i) {
        ASSERT_TRUE(send(message("events.listen", R"({"event": "e"})"))) << i;
    }
    const auto refused = send(message("application.add_listener", R"({"event": "e"})"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              R"(request "application.add_listener" failed: the page holds 64 listeners, the most )"
              "it may; remove one before adding another");

    // The largest payload a page may emit reaches every listener once, spliced in unchanged.
    const std::string payload = "\"" + std::string(bridge::kMaxEventPayloadBytes - 2, 'p') + "\"";
    ASSERT_TRUE(send(message("events.emit", R"({"event": "e", "payload": )" + payload + "}")));
    ASSERT_EQ(engine_.delivered.size(), bridge::kMaxListenersPerPage);
    EXPECT_EQ(engine_.delivered.front(), R"({"event":"e","listener":1,"payload":)" + payload + "}");

    // The shell's own events may be larger: a page's listeners do not get one over the bound.
    engine_.delivered.clear();
    bus_.emit("e", "\"" + std::string(bridge::kMaxEventPayloadBytes, 'p') + "\"");
    EXPECT_TRUE(engine_.delivered.empty());

    // Once one goes, another may come.
    ASSERT_TRUE(send(message("events.unlisten", R"({"id": 1})")));
    EXPECT_TRUE(send(message("events.listen", R"({"event": "e"})")));
}

TEST(BadInput, EventDetailsOfPayloadsThatAreNotPlainJson) {
    const std::string deep = std::string(65, '[') + std::string(65, ']');
    EXPECT_EQ(bridge::event_detail(3, "e", "[1, {\"a\": null}]"),
              R"({"event":"e","listener":3,"payload":[1, {"a": null}]})");
    // A NUL byte ends nlohmann's reading: what follows it must not be spliced in.
    const std::string nul("1\0,\"listener\":9", 15);
    EXPECT_EQ(bridge::event_detail(3, "e", nul),
              R"({"event":"e","listener":3,"payload":"1\u0000,\"listener\":9"})");
    EXPECT_EQ(bridge::event_detail(3, "e", "not json"),
              R"({"event":"e","listener":3,"payload":"not json"})");
    EXPECT_EQ(bridge::event_detail(3, "e", deep),
              R"({"event":"e","listener":3,"payload":")" + deep + "\"}");
    EXPECT_EQ(bridge::event_detail(3, "e",
                                   "\xEF\xBB\xBF"
                                   "1"),
              R"({"event":"e","listener":3,"payload":")"
              "\xEF\xBB\xBF"
              R"(1"})");
}

}  // namespace
}  // namespace keluna::shell
