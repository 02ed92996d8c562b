/*
 * Checks how built-in settings become the application's context, and two shell helpers: version
 * parsing and the event bus. A content location is parsed to a URL, a local folder or nothing, and
 * a text that fits none of these gives an error naming its setting. The context is built as a
 * whole or not at all, so one bad version makes it fail. The event bus tests rely on listeners
 * having run by the time an emit returns.
 */
#include <gtest/gtest.h>

#include "app/context.hpp"
#include "shell/events.hpp"
#include "shell/text/semver.hpp"

namespace keluna {
namespace {

TEST(ContentLocation, TellsUrlsFoldersAndNothingApart) {
    auto portal = parse_content_location("KEY", "https://KELUNA.solvanta.com");
    ASSERT_TRUE(portal);
    ASSERT_TRUE(std::holds_alternative<url::Url>(portal.value()));
    // Written without the trailing slash, the portal is still its root.
    EXPECT_EQ(std::get<url::Url>(portal.value()).href(), "https://keluna.solvanta.com/");

    // Both absolute paths and relative ones that begin with a dot count as folders.
    for (const char* folder : {"/srv/portal", "./dist", "../dist", "."}) {
        auto location = parse_content_location("KEY", folder);
        ASSERT_TRUE(location) << folder;
        EXPECT_TRUE(std::holds_alternative<shell::LocalFolder>(location.value())) << folder;
    }
    // An empty text is a success that holds std::monostate, so callers can tell "not set" from a
    // broken value.
    auto nothing = parse_content_location("KEY", "");
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(nothing.value()));

    // Without a scheme or a leading dot or slash, the text is neither URL nor folder. The key
    // passed in reappears in the message, to show which setting is wrong.
    auto broken = parse_content_location("KELUNA_PORTAL_URL", "keluna.solvanta.com/bookings");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message,
              "built-in settings: KELUNA_PORTAL_URL: \"keluna.solvanta.com/bookings\" is not an "
              "absolute URL");
}

TEST(Context, BuildsSettingsAndPackageInformation) {
    BuiltinSettings builtin = builtin_settings();
    auto context = make_context(builtin);
    ASSERT_TRUE(context) << context.error().message;
    EXPECT_EQ(context->package_info.name, "KELUNA");
    EXPECT_EQ(context->package_info.version.to_string(), "0.1.0");
    EXPECT_EQ(context->package_info.package_name, "keluna-desktop");
    EXPECT_EQ(context->package_info.authors, "");
    EXPECT_EQ(context->package_info.website, "https://keluna.solvanta.com/");
    EXPECT_EQ(context->package_info.copyright, "Copyright © 2026 Solvanta");
    EXPECT_EQ(context->package_info.license, "Proprietary software. All rights reserved.");
    EXPECT_EQ(context->settings.identifier, "com.solvanta.keluna.desktop");
    EXPECT_EQ(context->settings.deep_link.desktop_schemes,
              std::vector<std::string>{"com.solvanta.keluna"});
    EXPECT_FALSE(context->settings.global_script_interface);
    EXPECT_FALSE(context->settings.content_security_policy);
    ASSERT_TRUE(context->settings.default_window_icon);
    // Stand-in capture devices are for test builds: the product's pages get the real ones.
    EXPECT_FALSE(context->settings.mock_capture_devices);

    // Only the version differs from the settings that succeeded above: two numbers instead of
    // three are enough to refuse the context.
    builtin.version = "0.1";
    EXPECT_FALSE(make_context(builtin));
}

TEST(SemVer, ParsesAndRendersVersions) {
    // Parsing and rendering must give back the same text, pre-release and build parts included.
    for (const char* text : {"0.1.0", "1.22.333", "1.0.0-rc.1", "1.0.0+build.5", "1.0.0-a-b.0+x"}) {
        auto version = shell::text::SemVer::parse(text);
        ASSERT_TRUE(version) << text;
        EXPECT_EQ(version->to_string(), text);
    }
    // Among these are leading zeros, in the core (01.0.0) and in a numeric pre-release part
    // (1.0.0-01), empty parts after a hyphen, plus or dot, and a number too large for 64 bits.
    for (const char* text :
         {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.0+", "1.0.0-a..b",
          "v1.0.0", "1.0.x", "1.0.0 ", "-1.0.0", "99999999999999999999.0.0"}) {
        EXPECT_FALSE(shell::text::SemVer::parse(text)) << text;
    }
}

TEST(EventBus, DeliversToListenersOfTheNameAndTarget) {
    shell::EventBus bus;
    std::vector<std::string> heard;
    auto any = bus.listen("deep-link://new-url", std::nullopt,
                          [&](std::string_view p) { heard.push_back("any " + std::string(p)); });
    ASSERT_TRUE(any);
    auto main = bus.listen("deep-link://new-url", "main",
                           [&](std::string_view p) { heard.push_back("main " + std::string(p)); });
    ASSERT_TRUE(main);
    EXPECT_FALSE(bus.listen("no spaces", std::nullopt, [](std::string_view) {}));
    EXPECT_FALSE(bus.listen("", std::nullopt, [](std::string_view) {}));

    // "1" has no target and reaches both listeners, in the order they were added. "2" is for
    // another target, so only the listener without a target hears it. "3" has a name no one
    // listens to. By "4" the first listener is gone, which leaves main.
    bus.emit("deep-link://new-url", "1");
    bus.emit_to("other", "deep-link://new-url", "2");
    bus.emit("something-else", "3");
    bus.unlisten(any.value());
    bus.emit_to("main", "deep-link://new-url", "4");
    EXPECT_EQ(heard, (std::vector<std::string>{"any 1", "main 1", "any 2", "main 4"}));
}

TEST(EventBus, AListenerMayUnlistenWhileItRuns) {
    shell::EventBus bus;
    int calls = 0;
    // Declared before listen() because the callback captures it by reference. It holds the real id
    // by the first emit, when the callback uses it.
    shell::EventId id = 0;
    id = bus.listen("once", std::nullopt,
                    [&](std::string_view) {
                        ++calls;
                        bus.unlisten(id);
                    })
             .value();
    bus.emit("once", "");
    bus.emit("once", "");
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace keluna
