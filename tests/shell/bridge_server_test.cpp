// Serving bridge messages without an engine: what is refused before serving, what is served
// here, what this shell does not provide, and whose listeners a page can reach.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

#include "bridge_fixture.hpp"
#include "shell/bridge/catalogue.hpp"
#include "shell/bridge/version.hpp"

namespace keluna::shell::bridge {
namespace {

class BridgeServer : public BridgeFixture {};

TEST_F(BridgeServer, RefusesBeforeAnythingIsServed) {
    struct Case {
        std::string text;
        std::string_view engine_url;
        std::string_view window;
        std::string_view refusal;
    };
    const Case cases[] = {
        {message("windows.close", Json::object()), kPortalPage, "main",
         R"(request "windows.close" is not allowed for this page)"},
        {message("windows.title", Json::object()), "https://evil.example/", "main",
         R"(request "windows.title" is not allowed for this page)"},
        {message("windows.title", Json::object()), kPortalPage, "other",
         R"(request "windows.title" is not allowed for this page)"},
        // The engine's URL is the portal's, but the document that sent the request is not:
        // a request of the previous document while the view moves on.
        {message("windows.title", Json::object(), "https://evil.example/"), kPortalPage, "main",
         R"(request "windows.title" is not allowed for this page)"},
        // The view has no document yet.
        {message("windows.title", Json::object()), "", "main",
         R"(request "windows.title" is not allowed for this page)"},
        {message("links.open_url", Json{{"url", "https://example.com/"}}), kPortalPage, "main",
         R"(request "links.open_url" is not allowed for this page)"},
        {message("windows.self_destruct", Json::object()), kPortalPage, "main",
         R"(request "windows.self_destruct" does not exist)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(send(c.text, c.engine_url, c.window)), c.refusal) << c.text;
    }
    EXPECT_TRUE(engine_.calls.empty());
}

TEST_F(BridgeServer, RejectsMalformedMessages) {
    const std::string texts[] = {
        "not a message",
        "d\nhttps://keluna.solvanta.com/\nwindows.title",
        "d\nhttps://keluna.solvanta.com/\n[1]\nwindows.title",
        "d\nhttps://keluna.solvanta.com/\n\"title\"\nwindows.title",
        "d\nhttps://keluna.solvanta.com/\n{} {}\nwindows.title",
    };
    for (const std::string& text : texts) {
        EXPECT_FALSE(send(text).ok()) << text;
    }
    std::string deep =
        "d\nhttps://keluna.solvanta.com/\n"
        R"({"paths": )";
    deep += std::string(1000, '[') + std::string(1000, ']') + "}\npaths.join";
    EXPECT_FALSE(send(deep).ok());
    EXPECT_TRUE(engine_.calls.empty());
}

// The bridge's script writes the document and its URL before the page's text; whatever line
// feeds the page's text holds, they stay in the name or the arguments, never in those lines.
TEST(BridgeMessage, ThePagesTextCannotReachTheLinesBeforeIt) {
    struct Case {
        std::string_view text;
        std::string_view document;
        std::string_view url;
        std::string_view args;  // as JSON text
        std::string_view name;
    };
    const Case cases[] = {
        {"d\nhttps://a.example/\n\nwindows.title", "d", "https://a.example/", "{}",
         "windows.title"},
        {"d\nhttps://a.example/\nnull\nwindows.title", "d", "https://a.example/", "{}",
         "windows.title"},
        {"d\nhttps://a.example/\n{\"x\":[1]}\npaths.join", "d", "https://a.example/",
         R"({"x":[1]})", "paths.join"},
        {"d\nhttps://evil.example/\n\nwindows.title\nhttps://keluna.solvanta.com/\nd2", "d",
         "https://evil.example/", "{}", "windows.title\nhttps://keluna.solvanta.com/\nd2"},
        {"\n\n\n", "", "", "{}", ""},
    };
    for (const Case& c : cases) {
        const auto message = parse_message(c.text);
        ASSERT_TRUE(message.ok()) << c.text << ": " << message.error().message;
        EXPECT_EQ(message->document, c.document) << c.text;
        EXPECT_EQ(message->document_url, c.url) << c.text;
        EXPECT_EQ(to_json_text(message->args), c.args) << c.text;
        EXPECT_EQ(message->name, c.name) << c.text;
        EXPECT_EQ(parse_message(message_text(message.value()))->name, c.name) << c.text;
    }
    // A page's arguments that break their line make JSON no more.
    EXPECT_FALSE(parse_message("d\nhttps://a.example/\n{\"x\":\n1}\npaths.join").ok());
}

TEST_F(BridgeServer, ServesTheApplicationPathsAndEngineReads) {
    EXPECT_EQ(value("application.name"), "KELUNA");
    EXPECT_EQ(value("application.version"), "1.4.2");
    EXPECT_EQ(value("application.identifier"), "com.solvanta.keluna.desktop");
    EXPECT_EQ(value("application.bundle_type"), "deb");
    EXPECT_EQ(value("application.shell_version"), std::string(kShellVersion));
    EXPECT_EQ(value("application.supports_multiple_windows"), false);

    EXPECT_EQ(value("paths.join", {{"paths", {"a", "b/../c"}}}), "a/c");
    EXPECT_EQ(value("paths.resolve", {{"paths", {"x", "./y"}}}), "/srv/x/y");
    EXPECT_EQ(value("paths.basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}}), "b");
    EXPECT_EQ(value("paths.is_absolute", {{"path", "/a"}}), true);
    EXPECT_EQ(value("paths.resolve_directory", {{"directory", "app_log"}, {"path", "today"}}),
              "/home/u/.local/state/com.solvanta.keluna.desktop/logs/today");

    EXPECT_EQ(value("windows.inner_size"), "window answer");
    EXPECT_EQ(value("webviews.size"), "webview answer");
    EXPECT_EQ(engine_.calls, (std::vector<std::string>{"windows.inner_size", "webviews.size"}));
}

// The request table: the shell serves every request it grants, and nothing else; what only the
// backend knows (the windows and web views) goes to the engine, as the request the table names.
TEST_F(BridgeServer, EveryGrantedRequestHasAHandler) {
    std::set<EngineRequest> engine_requests;
    for (const RequestInfo& request : request_catalogue()) {
        EXPECT_EQ(request.provided(), request.granted) << request.name;
        // One way of serving each.
        EXPECT_LE(int{request.handler != nullptr} + int{request.engine.has_value()} +
                      int{request.later != nullptr},
                  1)
            << request.name;
        if (request.page_role != PageRole::send) {
            EXPECT_NE(request.handler, nullptr) << request.name;
        }
        const bool of_engine =
            request.family == Family::windows || request.family == Family::webviews;
        EXPECT_EQ(request.engine.has_value(), of_engine && request.granted) << request.name;
        if (request.engine) {
            EXPECT_TRUE(engine_requests.insert(*request.engine).second) << request.name;
            EXPECT_EQ(engine_request_name(*request.engine), request.name);
            engine_.calls.clear();
            value(request.name);
            EXPECT_EQ(engine_.calls, std::vector<std::string>{std::string(request.name)});
        }
    }
}

// The page keeps a request's handler function, or drops one, exactly when serving the request
// adds or removes a listener.
TEST_F(BridgeServer, PageRolesMatchWhatTheHandlersDo) {
    for (const RequestInfo& request : request_catalogue()) {
        if (!request.provided()) {
            continue;
        }
        const Json listener = value("events.listen", {{"event", "tick"}});
        const std::size_t before = resources_.listener_count();
        (void)send(message(request.name, {{"event", "tick"}, {"id", listener}}));
        const std::size_t expected = request.page_role == PageRole::adds_listener      ? before + 1
                                     : request.page_role == PageRole::removes_listener ? before - 1
                                                                                       : before;
        EXPECT_EQ(resources_.listener_count(), expected) << request.name;
        (void)send(message("events.unlisten", {{"id", listener}}));
    }
}

TEST_F(BridgeServer, ArgumentErrorsNameTheRequestAndTheArgument) {
    struct Case {
        std::string_view name;
        Json args;
        std::string_view refusal;
    };
    const Case cases[] = {
        {"paths.join", Json::object(),
         R"(request "paths.join" failed: argument "paths" is missing)"},
        {"paths.join",
         {{"paths", {"a", 1}}},
         R"(request "paths.join" failed: argument "paths" must be an array of strings)"},
        {"paths.dirname",
         {{"path", 5}},
         R"(request "paths.dirname" failed: argument "path" must be a string)"},
        {"events.unlisten",
         {{"id", -1}},
         R"(request "events.unlisten" failed: argument "id" must be a whole number from 0 to 2^53 - 1)"},
        {"paths.resolve_directory",
         {{"directory", "documents"}},
         R"(request "paths.resolve_directory" failed: this system names no such directory)"},
        {"resources.release",
         {{"id", 77}},
         R"(request "resources.release" failed: this page holds no resource 77)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(send(message(c.name, c.args))), c.refusal) << c.name;
    }
}

TEST_F(BridgeServer, RefusesWhatNeedsAPresenterWhereTheWindowHasNone) {
    with_presenter_ = false;
    const Json menu = value("menus.create");
    for (const auto& [name, args] : std::vector<std::pair<std::string_view, Json>>{
             {"images.from_bytes", {{"bytes", "aW1hZ2U6MXgx"}}},
             {"images.from_path", {{"path", "/srv/logo.png"}}},
             {"menus.popup", {{"menu", menu["id"]}}},
             {"menus.set_as_window_menu", {{"menu", menu["id"]}}},
             {"tray.create", Json::object()},
         }) {
        EXPECT_EQ(refusal(name, args), "request \"" + std::string(name) +
                                           "\" failed: this window cannot show a page's "
                                           "images, menus or tray icons");
        // From another origin the permission answers first.
        EXPECT_EQ(refusal(send(message(name, args), "https://evil.example/")),
                  "request \"" + std::string(name) + "\" is not allowed for this page");
    }
    // What needs no presenter is served: menus made, images from pixels, the bar left as it is.
    EXPECT_EQ(value("images.from_rgba", {{"width", 1}, {"height", 1}, {"rgba", "AAAAAA=="}})["id"],
              menu["id"].get<int>() + 1);
    EXPECT_EQ(value("menus.set_as_window_menu", {{"menu", nullptr}}), nullptr);
}

TEST_F(BridgeServer, DeliversEventsToPageListenersByTarget) {
    const Json window_listener = value("events.listen", {{"event", "booking:changed"}});
    const Json app_listener = value("application.add_listener", {{"event", "booking:changed"}});

    value("events.emit", {{"event", "booking:changed"}, {"payload", {{"id", 7}}}});
    value("events.emit_to", {{"target", "main"}, {"event", "booking:changed"}});
    value("events.emit_to", {{"target", "other"}, {"event", "booking:changed"}, {"payload", "x"}});

    const std::string w = "doc-1 " + window_listener.dump() + " booking:changed ";
    const std::string a = "doc-1 " + app_listener.dump() + " booking:changed ";
    EXPECT_EQ(engine_.delivered, (std::vector<std::string>{w + R"({"id":7})", a + R"({"id":7})",
                                                           w + "null", a + "null", a + R"("x")"}));

    engine_.delivered.clear();
    value("events.unlisten", {{"id", window_listener}});
    value("resources.release", {{"id", app_listener}});
    value("events.emit", {{"event", "booking:changed"}});
    EXPECT_TRUE(engine_.delivered.empty());
    EXPECT_EQ(resources_.listener_count(), 0u);
}

TEST_F(BridgeServer, PagesReachOnlyTheirOwnListenersAndNotTheShellsEvents) {
    int shell_heard = 0;
    const EventId shell_listener =
        bus_.listen(kDeepLinkEvent, std::nullopt, [&](std::string_view) { ++shell_heard; }).value();

    // The shell's listener is no listener of the page's, by any road.
    for (std::string_view name :
         {"events.unlisten", "application.remove_listener", "resources.release"}) {
        EXPECT_FALSE(send(message(name, {{"id", shell_listener}})).ok()) << name;
    }
    // Nor may the page pose as the system delivering a link.
    EXPECT_EQ(
        refusal(send(message("events.emit", {{"event", std::string(kDeepLinkEvent)},
                                             {"payload", {"https://evil.example/"}}}))),
        R"(request "events.emit" failed: event "deep-link://new-url" is emitted only by the shell)");

    bus_.emit(kDeepLinkEvent, "[]");
    EXPECT_EQ(shell_heard, 1);
}

TEST_F(BridgeServer, ListenersEndWithTheirWebView) {
    value("events.listen", {{"event", "tick"}});
    value("application.add_listener", {{"event", "tick"}});
    EXPECT_EQ(resources_.listener_count(), 2u);
    resources_.clear(bus_);
    bus_.emit("tick", "1");
    EXPECT_TRUE(engine_.delivered.empty());
}

}  // namespace
}  // namespace keluna::shell::bridge
