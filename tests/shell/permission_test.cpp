// The default permission table and the decision it makes for a page.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "shell/bridge/catalogue.hpp"
#include "shell/bridge/decision.hpp"
#include "shell/bridge/permission_table.hpp"

namespace keluna::shell::bridge {
namespace {

constexpr std::string_view kPortal = "https://keluna.solvanta.com/";

url::Url parsed(std::string_view text) {
    auto url = url::parse(text);
    EXPECT_TRUE(url.has_value()) << text;
    return url.value_or(url::Url{});
}

Settings portal_settings() {
    Settings settings;
    settings.portal_url = parsed(kPortal);
    settings.permissions = bridge::default_permission_table();
    return settings;
}

Verdict verdict_for(const Settings& settings, std::string_view request, std::string_view page,
                    std::string_view label = "main") {
    const url::Url page_url = parsed(page);
    return decide(settings, request, Sender{page_url, label, label}).verdict;
}

TEST(PermissionTable, GrantsNinetyTwoRequestsOfNineFamiliesToTheOwnOriginInMain) {
    const PermissionTable table = bridge::default_permission_table();
    EXPECT_TRUE(table.denied.empty());
    EXPECT_EQ(table.allowed.size(), 92u);

    std::map<std::string, int> per_family;
    for (const auto& [name, grants] : table.allowed) {
        ++per_family[name.substr(0, name.find('.'))];
        EXPECT_NE(find_request(name), nullptr) << name << " is granted but not defined";
        ASSERT_EQ(grants.size(), 1u) << name;
        const Grant& grant = grants.front();
        EXPECT_TRUE(grant.own_origin_only) << name;
        EXPECT_EQ(grant.window_patterns, std::vector<std::string>{"main"}) << name;
        EXPECT_TRUE(grant.webview_patterns.empty()) << name;
        EXPECT_TRUE(grant.scope.empty()) << name;
    }
    const std::map<std::string, int> expected{
        {"application", 8}, {"events", 4}, {"images", 5},   {"menus", 22},   {"paths", 8},
        {"resources", 1},   {"tray", 12},  {"webviews", 4}, {"windows", 28},
    };
    EXPECT_EQ(per_family, expected);
}

TEST(PermissionDecision, FollowsTheTableForThePortalWindow) {
    const Settings settings = portal_settings();
    struct Case {
        std::string_view request;
        std::string_view page;
        std::string_view label;
        Verdict expected;
    };
    constexpr std::string_view kPage = "https://keluna.solvanta.com/bookings/42?view=full#notes";
    const Case cases[] = {
        // Each family's reads, from any page of the portal.
        {"application.name", kPage, "main", Verdict::allowed},
        {"events.listen", kPage, "main", Verdict::allowed},
        {"images.size", kPage, "main", Verdict::allowed},
        {"menus.items", kPage, "main", Verdict::allowed},
        {"paths.join", kPage, "main", Verdict::allowed},
        {"resources.release", kPage, "main", Verdict::allowed},
        {"tray.get", kPage, "main", Verdict::allowed},
        {"webviews.size", kPage, "main", Verdict::allowed},
        {"windows.inner_size", kPage, "main", Verdict::allowed},
        {"windows.toggle_maximise", kPage, "main", Verdict::allowed},
        // User info and the scheme's default port written out change nothing.
        {"windows.title", "https://someone:secret@keluna.solvanta.com/", "main", Verdict::allowed},
        {"windows.title", "https://KELUNA.solvanta.com:443/x", "main", Verdict::allowed},
        // Defined, but granted to nobody.
        {"windows.close", kPage, "main", Verdict::not_allowed},
        {"windows.hide", kPage, "main", Verdict::not_allowed},
        {"windows.set_position", kPage, "main", Verdict::not_allowed},
        {"windows.set_size", kPage, "main", Verdict::not_allowed},
        {"windows.set_focus", kPage, "main", Verdict::not_allowed},
        {"windows.set_title", kPage, "main", Verdict::not_allowed},
        {"windows.create", kPage, "main", Verdict::not_allowed},
        {"webviews.navigate", kPage, "main", Verdict::not_allowed},
        {"links.open_url", kPage, "main", Verdict::not_allowed},
        {"links.open_path", kPage, "main", Verdict::not_allowed},
        {"links.reveal_item", kPage, "main", Verdict::not_allowed},
        {"deep_link.current", kPage, "main", Verdict::not_allowed},
        {"deep_link.register", kPage, "main", Verdict::not_allowed},
        {"deep_link.unregister", kPage, "main", Verdict::not_allowed},
        {"deep_link.is_registered", kPage, "main", Verdict::not_allowed},
        // Another origin: scheme, port, host, subdomain.
        {"application.name", "http://keluna.solvanta.com/", "main", Verdict::not_allowed},
        {"application.name", "https://keluna.solvanta.com:8443/", "main", Verdict::not_allowed},
        {"application.name", "https://evil.example/", "main", Verdict::not_allowed},
        {"application.name", "https://app.keluna.solvanta.com/", "main", Verdict::not_allowed},
        {"application.name", "https://keluna.solvanta.com.evil.example/", "main",
         Verdict::not_allowed},
        {"application.name", "about:blank", "main", Verdict::not_allowed},
        // Another window.
        {"application.name", kPage, "settings", Verdict::not_allowed},
        {"application.name", kPage, "main2", Verdict::not_allowed},
        {"application.name", kPage, "Main", Verdict::not_allowed},
        // Names no family or facility defines, whatever the sender.
        {"foo.bar", kPage, "main", Verdict::does_not_exist},
        {"windows.explode", kPage, "main", Verdict::does_not_exist},
        {"windows", kPage, "main", Verdict::does_not_exist},
        {"", kPage, "main", Verdict::does_not_exist},
        {"foo.bar", "https://evil.example/", "other", Verdict::does_not_exist},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(verdict_for(settings, c.request, c.page, c.label), c.expected)
            << c.request << " from " << c.page << " in " << c.label;
    }
}

TEST(PermissionDecision, RefusalsNameTheRequest) {
    const Settings settings = portal_settings();
    const url::Url page = parsed(kPortal);
    EXPECT_EQ(decide(settings, "windows.close", Sender{page, "main", "main"}).refusal,
              "request \"windows.close\" is not allowed for this page");
    EXPECT_EQ(decide(settings, "foo.bar", Sender{page, "main", "main"}).refusal,
              "request \"foo.bar\" does not exist");
    EXPECT_TRUE(decide(settings, "windows.title", Sender{page, "main", "main"}).refusal.empty());
}

TEST(PermissionDecision, DeniedEntriesWinAndPatternsAreGlobs) {
    const url::Url portal = parsed(kPortal);
    const url::Url elsewhere = parsed("https://elsewhere.example/");
    PermissionTable table;
    table.allowed["windows.title"] = {Grant{true, {"ma?n", "tool-*"}, {}, {}}};
    table.allowed["windows.theme"] = {Grant{false, {"*"}, {}, {}}};
    table.allowed["windows.is_visible"] = {Grant{true, {"*"}, {}, {}}};
    table.denied["windows.is_visible"] = {Grant{true, {"main"}, {}, {}}};

    const auto verdict = [&](std::string_view request, const url::Url& page,
                             std::string_view label) {
        return decide(table, &portal, request, Sender{page, label, label}).verdict;
    };
    EXPECT_EQ(verdict("windows.title", portal, "main"), Verdict::allowed);
    EXPECT_EQ(verdict("windows.title", portal, "moon"), Verdict::not_allowed);
    EXPECT_EQ(verdict("windows.title", portal, "tool-"), Verdict::allowed);
    EXPECT_EQ(verdict("windows.title", portal, "tool-palette"), Verdict::allowed);
    EXPECT_EQ(verdict("windows.title", portal, "maain"), Verdict::not_allowed);
    // A grant not limited to the own origin covers any page.
    EXPECT_EQ(verdict("windows.theme", elsewhere, "anything"), Verdict::allowed);
    // The denied entry covers "main" only; elsewhere the allowed entry stands.
    EXPECT_EQ(verdict("windows.is_visible", portal, "main"), Verdict::not_allowed);
    EXPECT_EQ(verdict("windows.is_visible", portal, "other"), Verdict::allowed);
    // Without an own URL, no grant limited to the own origin applies.
    EXPECT_EQ(decide(table, nullptr, "windows.title", Sender{portal, "main", "main"}).verdict,
              Verdict::not_allowed);
}

TEST(Glob, MatchesStarsAndQuestionMarks) {
    struct Case {
        std::string_view pattern;
        std::string_view text;
        bool matches;
    };
    const Case cases[] = {
        {"main", "main", true},  {"main", "mains", false}, {"main", "mai", false},
        {"*", "", true},         {"*", "anything", true},  {"?", "", false},
        {"m*n", "mn", true},     {"m*n", "main", true},    {"m*n", "mainx", false},
        {"*a*b", "xaxxb", true}, {"*a*b", "xbxa", false},  {"a**", "a", true},
        {"??", "ab", true},      {"??", "abc", false},     {"", "", true},
        {"", "a", false},        {"*-*-*", "a-b-c", true}, {"*-*-*", "a-b", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matches_glob(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
    }
}

}  // namespace
}  // namespace keluna::shell::bridge
