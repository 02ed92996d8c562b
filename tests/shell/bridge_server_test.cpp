// Serving bridge messages without an engine: what is refused before serving, what is served
// here, what this shell does not provide, and whose listeners a page can reach.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

#include "recording_engine.hpp"
#include "shell/app.hpp"
#include "shell/bridge/catalogue.hpp"
#include "shell/bridge/permission_table.hpp"
#include "shell/bridge/server.hpp"

namespace keluna::shell::bridge {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kPortalPage = "https://keluna.solvanta.com/bookings";

// Records what reaches the engine; delivers events into `delivered`.
class FakeEngine final : public RecordingEngine {
public:
    Result<std::string> base_directory(paths::BaseDirectory directory) override {
        if (directory == paths::BaseDirectory::state) {
            return std::string("/home/u/.local/state");
        }
        return Error{"this system names no such directory"};
    }
    Result<std::string> current_directory() override { return std::string("/srv"); }
    EventHandler delivery(const std::string& document, ListenerId id,
                          const std::string& event) override {
        return [this, document, id, event](std::string_view payload) {
            delivered.push_back(document + " " + std::to_string(id) + " " + event + " " +
                                std::string(payload));
        };
    }

    std::vector<std::string> delivered;
};

class BridgeServer : public ::testing::Test {
protected:
    BridgeServer() {
        settings_.identifier = "com.solvanta.keluna.desktop";
        settings_.portal_url = url::parse("https://keluna.solvanta.com/").value();
        settings_.permissions = bridge::default_permission_table();
        package_.name = "KELUNA";
        package_.version = text::SemVer::parse("1.4.2").value();
    }

    // The message as the bridge's script sends it, from `document_url` in document "doc-1".
    static std::string message(std::string_view name, Json args,
                               std::string_view document_url = kPortalPage,
                               std::string_view document = "doc-1") {
        return Json{{"name", name},
                    {"args", std::move(args)},
                    {"url", document_url},
                    {"document", document}}
            .dump();
    }

    Result<std::string> send(std::string_view text, std::string_view engine_url = kPortalPage,
                             std::string_view window = "main") {
        Services services{settings_, package_, bus_, listeners_, engine_};
        return answer(services, EngineSender{engine_url, window, window}, text);
    }

    Json value(std::string_view name, Json args = Json::object()) {
        auto result = send(message(name, std::move(args)));
        EXPECT_TRUE(result.ok()) << name << ": " << (result ? "" : result.error().message);
        return result ? Json::parse(result.value()) : Json();
    }

    std::string refusal(const Result<std::string>& result) {
        EXPECT_FALSE(result.ok());
        return result ? std::string() : result.error().message;
    }

    Settings settings_;
    PackageInfo package_;
    EventBus bus_;
    PageListeners listeners_;
    FakeEngine engine_;
};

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
        "not json",
        "[1, 2]",
        R"({"args": {}, "url": "https://keluna.solvanta.com/", "document": "d"})",
        R"({"name": "windows.title", "args": [1], "url": "https://keluna.solvanta.com/",
            "document": "d"})",
        R"({"name": "windows.title", "args": {}, "document": "d"})",
    };
    for (const std::string& text : texts) {
        EXPECT_FALSE(send(text).ok()) << text;
    }
    std::string deep = R"({"name": "paths.join", "url": "https://keluna.solvanta.com/", )"
                       R"("document": "d", "args": {"paths": )";
    deep += std::string(1000, '[') + std::string(1000, ']') + "}}";
    EXPECT_FALSE(send(deep).ok());
    EXPECT_TRUE(engine_.calls.empty());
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

// The request table: a family this shell serves has a handler for each request it grants and
// for nothing else; the other families and the facilities have none.
TEST_F(BridgeServer, EveryGrantedRequestOfAServedFamilyHasAHandler) {
    const std::set<Family> served = {Family::application, Family::events,   Family::paths,
                                     Family::resources,   Family::webviews, Family::windows};
    for (const RequestInfo& request : request_catalogue()) {
        const bool expected = request.granted && served.contains(request.family);
        EXPECT_EQ(request.handler != nullptr, expected) << request.name;
        if (request.page_role != PageRole::send) {
            EXPECT_NE(request.handler, nullptr) << request.name;
        }
        // Each engine request reaches the engine's member of its own name.
        if (request.handler != nullptr &&
            (request.family == Family::windows || request.family == Family::webviews)) {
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
        if (request.handler == nullptr) {
            continue;
        }
        const Json listener = value("events.listen", {{"event", "tick"}});
        const std::size_t before = listeners_.size();
        (void)send(message(request.name, {{"event", "tick"}, {"id", listener}}));
        const std::size_t expected = request.page_role == PageRole::adds_listener      ? before + 1
                                     : request.page_role == PageRole::removes_listener ? before - 1
                                                                                       : before;
        EXPECT_EQ(listeners_.size(), expected) << request.name;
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

TEST_F(BridgeServer, RejectsWhatThisShellDoesNotProvideAfterThePermissionCheck) {
    for (std::string_view name : {"images.from_bytes", "menus.create", "tray.create"}) {
        EXPECT_EQ(refusal(send(message(name, Json::object()))),
                  "request \"" + std::string(name) + "\" is not provided by this shell");
        // From another origin the permission answers first.
        EXPECT_EQ(refusal(send(message(name, Json::object()), "https://evil.example/")),
                  "request \"" + std::string(name) + "\" is not allowed for this page");
    }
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
    EXPECT_EQ(listeners_.size(), 0u);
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
    EXPECT_EQ(listeners_.size(), 2u);
    listeners_.clear(bus_);
    bus_.emit("tick", "1");
    EXPECT_TRUE(engine_.delivered.empty());
}

}  // namespace
}  // namespace keluna::shell::bridge
