// Requests for powerful features: who is asked, what is remembered, and the file that keeps it.
#include <gtest/gtest.h>

#include <string>

#include "shell/features/site_permissions.hpp"

namespace keluna::shell::features {
namespace {

constexpr std::string_view kPortal = "https://portal.example.com";
constexpr std::string_view kPortalPage = "https://portal.example.com/bookings?id=7#top";

SitePermissions decided(std::initializer_list<std::pair<RememberedKind, Decision>> decisions,
                        std::string_view origin = kPortal) {
    SitePermissions permissions;
    for (const auto& [kind, decision] : decisions) {
        EXPECT_TRUE(permissions.remember(origin, kind, decision));
    }
    return permissions;
}

TEST(SitePermissionKinds, EveryKindHasItsRowAndAReason) {
    const auto kinds = permission_kinds();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(kinds[i].kind), i) << kinds[i].name;
        EXPECT_FALSE(kinds[i].reason.empty()) << kinds[i].name;
        EXPECT_EQ(&permission_kind_info(kinds[i].kind), &kinds[i]);
    }
    EXPECT_EQ(kinds.back().kind, PermissionKind::other);
}

TEST(SitePermissionsFile, ReadsWhatItWrote) {
    SitePermissions permissions;
    ASSERT_TRUE(permissions.remember(kPortal, RememberedKind::notifications, Decision::allow));
    ASSERT_TRUE(permissions.remember(kPortal, RememberedKind::camera, Decision::block));
    ASSERT_TRUE(
        permissions.remember("http://127.0.0.1:8080", RememberedKind::location, Decision::allow));
    const std::string text = write_site_permissions(permissions);
    EXPECT_EQ(text,
              "keluna-site-permissions 1\n"
              "http://127.0.0.1:8080 location allow\n"
              "https://portal.example.com notifications allow\n"
              "https://portal.example.com camera block\n");

    const auto reading = read_site_permissions(text);
    EXPECT_FALSE(reading.problem);
    EXPECT_EQ(write_site_permissions(reading.permissions), text);
    EXPECT_EQ(reading.permissions.decision(kPortal, RememberedKind::camera), Decision::block);
    EXPECT_EQ(reading.permissions.decision(kPortal, RememberedKind::microphone), std::nullopt);

    // A file not written yet, and one without decisions.
    for (std::string_view empty :
         {"", "keluna-site-permissions 1\n", "keluna-site-permissions 1"}) {
        const auto nothing = read_site_permissions(empty);
        EXPECT_FALSE(nothing.problem) << empty;
        EXPECT_TRUE(nothing.permissions.empty()) << empty;
    }
}

TEST(SitePermissionsFile, DamagedTextIsSetAsideWithOneLine) {
    const std::string header = "keluna-site-permissions 1\n";
    const std::string good = "https://portal.example.com notifications allow\n";
    const std::string cases[] = {
        "https://portal.example.com notifications allow\n",  // no header
        "keluna-site-permissions 2\n" + good,                // a later format
        header + good + "https://portal.example.com camera maybe\n",
        header + good + "https://portal.example.com camera\n",
        header + good + "https://portal.example.com  camera allow\n",
        header + good + "https://portal.example.com camera allow extra\n",
        header + good + "not-an-origin camera allow\n",
        header + good + "data:text/plain,x camera allow\n",
        header + good + "https://portal.example.com Camera allow\n",
        header + good + "\n" + good,
        header + good + "https://portal.example.com camera allow\r\n",
        header + good + "https://portal.example.com camera allow" + '\0' + "\n",
        header + std::string(kSitePermissionsLimit, 'x'),
    };
    for (const auto& text : cases) {
        const auto reading = read_site_permissions(text);
        ASSERT_TRUE(reading.problem) << text;
        EXPECT_EQ(reading.problem->find('\n'), std::string::npos);
        EXPECT_NE(reading.problem->find("asked again"), std::string::npos);
        // Nothing of a damaged file is applied, not even its good lines.
        EXPECT_TRUE(reading.permissions.empty()) << text;
    }

    std::string many = header;
    for (std::size_t i = 0; i <= kSitePermissionEntriesLimit; ++i) {
        many += "https://h" + std::to_string(i) + ".example camera allow\n";
    }
    EXPECT_TRUE(read_site_permissions(many).problem);
}

TEST(SitePermissionsFile, KindsOfALaterVersionAreKeptButNeverApplied) {
    const std::string text =
        "keluna-site-permissions 1\n"
        "https://portal.example.com screen-wake-lock allow\n"
        "https://portal.example.com notifications block\n";
    const auto reading = read_site_permissions(text);
    ASSERT_FALSE(reading.problem);
    EXPECT_EQ(reading.permissions.entries().size(), 1u);
    EXPECT_EQ(reading.permissions.unknown_lines(),
              std::vector<std::string>{"https://portal.example.com screen-wake-lock allow"});
    EXPECT_EQ(write_site_permissions(reading.permissions),
              "keluna-site-permissions 1\n"
              "https://portal.example.com notifications block\n"
              "https://portal.example.com screen-wake-lock allow\n");
}

TEST(SitePermissionsFile, OriginsAreKeptInOneForm) {
    const struct {
        std::string_view given;
        std::optional<std::string> key;
    } cases[] = {
        {"https://portal.example.com", "https://portal.example.com"},
        {"HTTPS://Portal.EXAMPLE.com:443/", "https://portal.example.com"},
        {"https://user:secret@portal.example.com/a?b#c", "https://portal.example.com"},
        {"http://127.0.0.1:8080/index.html", "http://127.0.0.1:8080"},
        {"https://b\xC3\xBC"
         "cher.example",
         "https://xn--bcher-kva.example"},
        {"https://portal.example.com.:8443", "https://portal.example.com.:8443"},
        {"data:text/html,<p>x", std::nullopt},
        {"about:blank", std::nullopt},
        {"file:///home/x/page.html", std::nullopt},
        {"portal.example.com", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(origin_key(c.given), c.key) << c.given;
    }

    // Lines that name one origin in two spellings are one entry, and the refusal holds.
    const auto reading = read_site_permissions(
        "keluna-site-permissions 1\n"
        "HTTPS://PORTAL.example.com:443 camera block\n"
        "https://portal.example.com camera allow\n"
        "https://portal.example.com/ notifications allow\n");
    ASSERT_FALSE(reading.problem);
    EXPECT_EQ(reading.permissions.entries().size(), 2u);
    EXPECT_EQ(reading.permissions.decision(kPortal, RememberedKind::camera), Decision::block);
    EXPECT_EQ(reading.permissions.decision(kPortal, RememberedKind::notifications),
              Decision::allow);

    // Only keys in that form are remembered.
    SitePermissions permissions;
    EXPECT_FALSE(permissions.remember("https://Portal.example.com", RememberedKind::camera,
                                      Decision::allow));
    EXPECT_FALSE(permissions.remember("data:,x", RememberedKind::camera, Decision::allow));
    EXPECT_TRUE(permissions.empty());
}

TEST(SitePermissionsFile, ForgettingOneDecisionKeepsTheOthers) {
    auto permissions = decided({{RememberedKind::notifications, Decision::allow},
                                {RememberedKind::camera, Decision::block}});
    EXPECT_TRUE(permissions.forget(kPortal, RememberedKind::camera));
    EXPECT_FALSE(permissions.forget(kPortal, RememberedKind::camera));
    ASSERT_EQ(permissions.entries().size(), 1u);
    EXPECT_EQ(permissions.entries()[0].kind, RememberedKind::notifications);
    const PermissionRequest camera{PermissionKind::camera, kPortalPage, true};
    EXPECT_EQ(answer_request(camera, permissions, kPortal), PermissionAnswer::ask);
}

TEST(SitePermissionsFile, TwoShellsKeepEachOthersAnswers) {
    const std::string header = "keluna-site-permissions 1\n";
    const std::string portal(kPortal);
    using Change = SitePermissions::Change;
    const Change allow_notifications{portal, RememberedKind::notifications, Decision::allow};
    const Change block_notifications{portal, RememberedKind::notifications, Decision::block};
    const Change forget_notifications{portal, RememberedKind::notifications, std::nullopt};
    const Change allow_camera{portal, RememberedKind::camera, Decision::allow};
    const struct {
        std::string on_disk;          // what the other shell left in the file
        std::vector<Change> changes;  // this shell's, since it read the file
        std::string written;
    } cases[] = {
        // The other shell blocked the location; this one allows notifications: both are kept.
        {header + portal + " location block\n",
         {allow_notifications},
         header + portal + " notifications allow\n" + portal + " location block\n"},
        // This shell's answer is the newer one.
        {header + portal + " notifications allow\n",
         {block_notifications},
         header + portal + " notifications block\n"},
        // A reset here forgets what the other shell also had, and nothing else.
        {header + portal + " notifications allow\n" + portal + " camera block\n",
         {forget_notifications},
         header + portal + " camera block\n"},
        // Several changes in a row, the last of one kind winning.
        {header,
         {allow_notifications, allow_camera, forget_notifications},
         header + portal + " camera allow\n"},
        // No file yet, or an empty one.
        {"", {allow_camera}, header + portal + " camera allow\n"},
        // A later version's kinds in the file stay.
        {header + portal + " screen-wake-lock allow\n",
         {allow_camera},
         header + portal + " camera allow\n" + portal + " screen-wake-lock allow\n"},
    };
    for (const auto& c : cases) {
        const auto merged = merge_site_permissions(c.on_disk, c.changes);
        EXPECT_FALSE(merged.problem) << c.on_disk;
        EXPECT_EQ(write_site_permissions(merged.permissions), c.written) << c.on_disk;
    }

    // What another shell left damaged is set aside with its line; this shell's changes stay.
    const auto damaged = merge_site_permissions(header + "garbage\n", {allow_camera});
    EXPECT_TRUE(damaged.problem);
    EXPECT_EQ(write_site_permissions(damaged.permissions), header + portal + " camera allow\n");
}

TEST(SitePermissionsFile, ChangesAndWithdrawnAnswersBetweenTwoStates) {
    const auto before = decided({{RememberedKind::notifications, Decision::allow},
                                 {RememberedKind::camera, Decision::allow},
                                 {RememberedKind::location, Decision::block}});
    auto after = before;
    ASSERT_TRUE(after.forget(kPortal, RememberedKind::notifications));
    ASSERT_TRUE(after.remember(kPortal, RememberedKind::camera, Decision::block));
    ASSERT_TRUE(after.remember(kPortal, RememberedKind::microphone, Decision::allow));
    const std::string portal(kPortal);
    const std::vector<SitePermissions::Change> expected = {
        {portal, RememberedKind::camera, Decision::block},
        {portal, RememberedKind::microphone, Decision::allow},
        {portal, RememberedKind::notifications, std::nullopt},
    };
    const auto changes = site_permission_changes(before, after);
    EXPECT_EQ(changes, expected);
    auto replayed = before;
    for (const auto& change : changes) {
        EXPECT_TRUE(replayed.apply(change));
    }
    EXPECT_EQ(write_site_permissions(replayed), write_site_permissions(after));
    EXPECT_TRUE(site_permission_changes(after, after).empty());

    // What running pages lose: only the portal's, only what was allowed.
    EXPECT_EQ(withdrawn_kinds(before, after, kPortal),
              (std::vector<RememberedKind>{RememberedKind::notifications, RememberedKind::camera}));
    EXPECT_EQ(withdrawn_kinds(after, before, kPortal),
              std::vector<RememberedKind>{RememberedKind::microphone});
    EXPECT_TRUE(withdrawn_kinds(before, after, "http://127.0.0.2:8080").empty());
}

TEST(SitePermissionsFile, StaysWithinWhatItCanReadBack) {
    SitePermissions permissions;
    for (std::size_t i = 0; i < kSitePermissionEntriesLimit; ++i) {
        ASSERT_TRUE(permissions.remember("https://h" + std::to_string(i) + ".example",
                                         RememberedKind::camera, Decision::allow));
    }
    EXPECT_FALSE(
        permissions.remember("https://one-more.example", RememberedKind::camera, Decision::allow));
    // Changing a decision that is there still works.
    EXPECT_TRUE(
        permissions.remember("https://h0.example", RememberedKind::camera, Decision::block));
    const auto reading = read_site_permissions(write_site_permissions(permissions));
    EXPECT_FALSE(reading.problem);
    EXPECT_EQ(reading.permissions.entries().size(), kSitePermissionEntriesLimit);
}

TEST(PermissionRequests, OnlyThePortalsOwnPageIsAsked) {
    using enum PermissionKind;
    using enum PermissionAnswer;
    const auto none = SitePermissions{};
    const auto allowed = decided({{RememberedKind::notifications, Decision::allow},
                                  {RememberedKind::camera, Decision::allow},
                                  {RememberedKind::location, Decision::block}});
    const auto other_allowed =
        decided({{RememberedKind::notifications, Decision::allow}}, "http://127.0.0.2:8080");
    const struct {
        PermissionKind kind;
        std::string_view origin;
        bool top_level;
        const SitePermissions& permissions;
        PermissionAnswer answer;
    } cases[] = {
        {notifications, kPortalPage, true, none, ask},
        {camera, kPortalPage, true, none, ask},
        {microphone, kPortalPage, true, none, ask},
        {camera_and_microphone, kPortalPage, true, none, ask},
        {location, kPortalPage, true, none, ask},
        {notifications, "HTTPS://PORTAL.example.com:443/x", true, none, ask},
        // Remembered decisions are answered without asking.
        {notifications, kPortalPage, true, allowed, allow},
        {camera, kPortalPage, true, allowed, allow},
        {location, kPortalPage, true, allowed, deny},
        // Both are needed: one remembered is not enough to allow, one blocked refuses.
        {camera_and_microphone, kPortalPage, true, allowed, ask},
        {microphone, kPortalPage, true, allowed, ask},
        // Device names follow the camera and the microphone.
        {device_info, kPortalPage, true, none, deny},
        {device_info, kPortalPage, true, allowed, allow},
        {device_info, kPortalPage, false, allowed, deny},
        // Frames, other origins and opaque origins are refused without a prompt, whatever
        // was remembered.
        {notifications, kPortalPage, false, none, deny},
        {notifications, kPortalPage, false, allowed, deny},
        {notifications, "http://127.0.0.2:8080/frame.html", true, other_allowed, deny},
        {notifications, "https://portal.example.com.evil.example/", true, none, deny},
        {notifications, "http://portal.example.com/", true, none, deny},
        {notifications, "https://portal.example.com:8443/", true, none, deny},
        {notifications, "data:text/html,x", true, none, deny},
        {notifications, "", true, none, deny},
        // Kinds that are never prompted.
        {screen_sharing, kPortalPage, true, none, deny},
        {pointer_lock, kPortalPage, true, none, deny},
        {media_key_system, kPortalPage, true, none, deny},
        {clipboard_read, kPortalPage, true, none, deny},
        {website_data_access, kPortalPage, true, none, deny},
        {other, kPortalPage, true, allowed, deny},
    };
    for (const auto& c : cases) {
        const PermissionRequest request{c.kind, c.origin, c.top_level};
        EXPECT_EQ(answer_request(request, c.permissions, kPortal), c.answer)
            << permission_kind_info(c.kind).name << " " << c.origin << " top " << c.top_level;
        // A refusal, and only a refusal, has its line for standard error.
        EXPECT_EQ(refusal_message(request, c.permissions, kPortal).has_value(), c.answer == deny)
            << permission_kind_info(c.kind).name << " " << c.origin;
        // Every request that is asked has the words to ask with.
        if (c.answer == ask) {
            EXPECT_TRUE(prompt_for(c.kind, "KELUNA"));
        }
    }
}

TEST(PermissionRequests, AFrameOfAnotherOriginMayBeTheOneAsking) {
    using enum PermissionKind;
    using enum PermissionAnswer;
    // What the page may give to a frame is refused while it holds one of another origin,
    // remembered or not; notifications are the page's alone (the engine refuses a frame of
    // another origin that asks for them).
    const auto allowed = decided({{RememberedKind::notifications, Decision::allow},
                                  {RememberedKind::camera, Decision::allow},
                                  {RememberedKind::microphone, Decision::allow},
                                  {RememberedKind::location, Decision::allow}});
    const SitePermissions none;
    const struct {
        PermissionKind kind;
        const SitePermissions& permissions;
        PermissionAnswer alone;
        PermissionAnswer with_frame;
    } cases[] = {
        {location, none, ask, deny},
        {location, allowed, allow, deny},
        {camera, none, ask, deny},
        {camera, allowed, allow, deny},
        {microphone, allowed, allow, deny},
        {camera_and_microphone, allowed, allow, deny},
        {device_info, allowed, allow, deny},
        {notifications, none, ask, ask},
        {notifications, allowed, allow, allow},
    };
    for (const auto& c : cases) {
        const PermissionRequest alone{c.kind, kPortalPage, true, false};
        const PermissionRequest with_frame{c.kind, kPortalPage, true, true};
        EXPECT_EQ(answer_request(alone, c.permissions, kPortal), c.alone)
            << permission_kind_info(c.kind).name;
        EXPECT_EQ(answer_request(with_frame, c.permissions, kPortal), c.with_frame)
            << permission_kind_info(c.kind).name;
    }
    EXPECT_EQ(refusal_message({location, kPortalPage, true, true}, allowed, kPortal),
              "refusing location for https://portal.example.com: the page holds a frame of "
              "another origin, which may be the one asking");
    // A refusal the person chose says so first.
    const auto blocked = decided({{RememberedKind::location, Decision::block}});
    EXPECT_EQ(refusal_message({location, kPortalPage, true, true}, blocked, kPortal),
              "refusing location for https://portal.example.com: it was blocked");
}

TEST(PermissionRequests, RefusalsSayWhyWithoutTheAddressesSecrets) {
    const auto blocked = decided({{RememberedKind::camera, Decision::block}});
    const struct {
        PermissionRequest request;
        std::string_view message;
    } cases[] = {
        {{PermissionKind::notifications, "http://u:p@127.0.0.2:8080/f?token=1", false},
         "refusing notifications for http://127.0.0.2:8080: it does not come from the portal"},
        {{PermissionKind::location, kPortalPage, false},
         "refusing location for https://portal.example.com: it comes from a frame"},
        {{PermissionKind::clipboard_read, kPortalPage, true},
         "refusing clipboard reading for https://portal.example.com: the window does not grant "
         "it"},
        {{PermissionKind::camera_and_microphone, kPortalPage, true},
         "refusing camera and microphone for https://portal.example.com: it was blocked"},
        {{PermissionKind::notifications, "data:text/html,secret?x", true},
         "refusing notifications for data:text/html,secret: it does not come from the portal"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusal_message(c.request, blocked, kPortal), c.message);
    }
}

TEST(PermissionPrompts, SayWhoAsksForWhat) {
    const struct {
        PermissionKind kind;
        std::string_view message;
    } cases[] = {
        {PermissionKind::notifications, "KELUNA wants to show notifications"},
        {PermissionKind::camera, "KELUNA wants to use your camera"},
        {PermissionKind::microphone, "KELUNA wants to use your microphone"},
        {PermissionKind::camera_and_microphone, "KELUNA wants to use your camera and microphone"},
        {PermissionKind::location, "KELUNA wants to know your location"},
    };
    for (const auto& c : cases) {
        const auto prompt = prompt_for(c.kind, "KELUNA");
        ASSERT_TRUE(prompt);
        EXPECT_EQ(prompt->message, c.message);
        EXPECT_EQ(prompt->block_label, "Block");
        EXPECT_EQ(prompt->allow_label, "Allow");
    }
    EXPECT_EQ(prompt_for(PermissionKind::notifications, "Example Travel")->message,
              "Example Travel wants to show notifications");
    for (const auto& info : permission_kinds()) {
        EXPECT_EQ(prompt_for(info.kind, "KELUNA").has_value(),
                  info.policy == PermissionPolicy::prompt)
            << info.name;
    }
}

TEST(PermissionPrompts, TheAnswerIsRememberedAndNotNowIsNot) {
    const PermissionRequest both{PermissionKind::camera_and_microphone, kPortalPage, true};
    SitePermissions permissions;

    auto result = record_prompt_outcome(permissions, both, PromptOutcome::not_now);
    EXPECT_FALSE(result.granted);
    EXPECT_FALSE(result.changed);
    EXPECT_TRUE(permissions.empty());
    EXPECT_EQ(answer_request(both, permissions, kPortal), PermissionAnswer::ask);

    result = record_prompt_outcome(permissions, both, PromptOutcome::allow);
    EXPECT_TRUE(result.granted);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(permissions.decision(kPortal, RememberedKind::camera), Decision::allow);
    EXPECT_EQ(permissions.decision(kPortal, RememberedKind::microphone), Decision::allow);
    EXPECT_EQ(answer_request(both, permissions, kPortal), PermissionAnswer::allow);
    EXPECT_FALSE(record_prompt_outcome(permissions, both, PromptOutcome::allow).changed);

    const PermissionRequest location{PermissionKind::location, kPortalPage, true};
    result = record_prompt_outcome(permissions, location, PromptOutcome::block);
    EXPECT_FALSE(result.granted);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(answer_request(location, permissions, kPortal), PermissionAnswer::deny);

    // The decision survives a restart.
    const auto reading = read_site_permissions(write_site_permissions(permissions));
    EXPECT_EQ(answer_request(both, reading.permissions, kPortal), PermissionAnswer::allow);
    EXPECT_EQ(answer_request(location, reading.permissions, kPortal), PermissionAnswer::deny);
}

TEST(PermissionQueries, AnswerFromTheRememberedDecisions) {
    using enum PermissionState;
    const auto permissions = decided({{RememberedKind::notifications, Decision::allow},
                                      {RememberedKind::location, Decision::block}});
    const struct {
        std::string_view name;
        std::string_view origin;
        PermissionState state;
    } cases[] = {
        {"notifications", kPortal, granted},
        {"notifications", kPortalPage, granted},
        {"geolocation", kPortal, denied},
        {"camera", kPortal, prompt},
        {"microphone", kPortal, prompt},
        {"notifications", "http://127.0.0.2:8080", denied},
        {"camera", "http://127.0.0.2:8080", denied},
        {"location", kPortal, denied},  // not a name pages query by
        {"push", kPortal, denied},
        {"clipboard-read", kPortal, denied},
        {"", kPortal, denied},
        {"notifications", "", denied},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(query_state(c.name, c.origin, permissions, kPortal), c.state)
            << c.name << " " << c.origin;
    }
    EXPECT_EQ(permission_state_name(granted), "granted");
    EXPECT_EQ(permission_state_name(denied), "denied");
    EXPECT_EQ(permission_state_name(prompt), "prompt");
}

TEST(PermissionQueries, NewWebProcessesStartWithThePortalsNotificationDecision) {
    auto permissions = decided({{RememberedKind::notifications, Decision::allow}});
    ASSERT_TRUE(permissions.remember("http://127.0.0.2:8080", RememberedKind::notifications,
                                     Decision::allow));
    auto origins = initial_notification_origins(permissions, kPortal);
    EXPECT_EQ(origins.allowed, std::vector<std::string>{std::string(kPortal)});
    EXPECT_TRUE(origins.denied.empty());

    ASSERT_TRUE(permissions.remember(kPortal, RememberedKind::notifications, Decision::block));
    origins = initial_notification_origins(permissions, kPortal);
    EXPECT_TRUE(origins.allowed.empty());
    EXPECT_EQ(origins.denied, std::vector<std::string>{std::string(kPortal)});

    EXPECT_TRUE(initial_notification_origins(SitePermissions{}, kPortal).allowed.empty());
}

}  // namespace
}  // namespace keluna::shell::features
