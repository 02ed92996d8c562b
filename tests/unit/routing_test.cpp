#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "routing/navigation_policy.hpp"
#include "routing/opener.hpp"
#include "shell/system/spawn.hpp"

namespace keluna {
namespace {

const SignInHosts kHosts{"accounts.google.com", "appleid.apple.com"};
constexpr std::string_view kPortalHost = "keluna.solvanta.com";
constexpr std::string_view kPortalOrigin = "https://keluna.solvanta.com";

struct RouteCase {
    const char* url;
    NavigationRoute route;
};

class RouteNavigation : public testing::TestWithParam<RouteCase> {};

TEST_P(RouteNavigation, DecidesOnTheParsedUrl) {
    const auto target = url::parse(GetParam().url);
    ASSERT_TRUE(target) << GetParam().url;
    EXPECT_EQ(route_navigation(*target, kHosts, kPortalHost), GetParam().route) << target->href();
}

constexpr auto out = NavigationRoute::open_externally;
constexpr auto in = NavigationRoute::load_in_window;

INSTANTIATE_TEST_SUITE_P(
    Table, RouteNavigation,
    testing::Values(
        // The portal itself, and other sites a navigation leads to.
        RouteCase{"https://keluna.solvanta.com/", in},
        RouteCase{"https://keluna.solvanta.com/bookings?x=/auth/v1/authorize#/auth/v1/authorize",
                  in},
        RouteCase{"https://example.org/page", in},
        // Communication links, whatever the case of the scheme.
        RouteCase{"mailto:desk@solvanta.com", out}, RouteCase{"MAILTO:desk@solvanta.com", out},
        RouteCase{"tel:+4930123", out}, RouteCase{"sms:+4930123", out},
        RouteCase{"facetime:user@example.org", out},
        RouteCase{"facetime-audio:user@example.org", in},
        // Google: itself, subdomains and any port; not look-alikes or the trailing dot.
        RouteCase{"https://accounts.google.com/o/oauth2/v2/auth", out},
        RouteCase{"http://ACCOUNTS.Google.com/", out},
        RouteCase{"https://eu.accounts.google.com/", out},
        RouteCase{"https://accounts.google.com:8443/", out},
        RouteCase{"https://evilaccounts.google.com/", in},
        RouteCase{"https://accounts.google.com./", in}, RouteCase{"https://google.com/", in},
        RouteCase{"ftp://accounts.google.com/", in},
        // Apple: itself only.
        RouteCase{"https://appleid.apple.com/auth/authorize", out},
        RouteCase{"https://www.appleid.apple.com/", in},
        // The authorisation path prefix, on the portal's host only: elsewhere anyone could
        // serve it, and a page would choose which site the browser opens.
        RouteCase{"https://keluna.solvanta.com/auth/v1/authorize?provider=google", out},
        RouteCase{"http://keluna.solvanta.com:8080/auth/v1/authorize", out},
        RouteCase{"https://keluna.solvanta.com/auth/v1/authorize/next", out},
        RouteCase{"https://keluna.solvanta.com/auth/v1/authorizeX", out},
        RouteCase{"https://keluna.solvanta.com/x/../auth/v1/authorize", out},
        RouteCase{"https://keluna.solvanta.com/auth/v1/authoriz", in},
        RouteCase{"https://keluna.solvanta.com/AUTH/v1/authorize", in},
        RouteCase{"https://keluna.solvanta.com/auth/v2/authorize", in},
        RouteCase{"https://keluna.solvanta.com/%61uth/v1/authorize", in},
        RouteCase{"https://id.example/auth/v1/authorize", in},
        RouteCase{"http://attacker.example/auth/v1/authorize?redirect_to=x", in},
        RouteCase{"https://keluna.solvanta.com.attacker.example/auth/v1/authorize", in},
        RouteCase{"https://sub.keluna.solvanta.com/auth/v1/authorize", in},
        // Everything else stays: the shell and the engine decide what it does.
        RouteCase{"about:blank", in}, RouteCase{"data:text/html,hi", in},
        RouteCase{"blob:https://keluna.solvanta.com/1d3a", in}, RouteCase{"file:///etc/passwd", in},
        RouteCase{"com.solvanta.keluna://auth/callback?code=1", in}));

struct HandOverCase {
    const char* name;
    const char* url;
    bool user_gesture;
    bool redirect;
    shell::NavigationFrame frame;
    shell::LoadStarter started_by;
    const char* starter_origin;
    bool handed_over;
};

class HandOver : public testing::TestWithParam<HandOverCase> {};

TEST_P(HandOver, OnlyWhatTheUserOrThePortalsOwnLoadAsks) {
    const auto target = url::parse(GetParam().url);
    ASSERT_TRUE(target);
    const shell::NavigationRequest request{
        *target,          GetParam().user_gesture, GetParam().redirect,
        GetParam().frame, GetParam().started_by,   GetParam().starter_origin};
    EXPECT_EQ(may_hand_over(request, kPortalOrigin), GetParam().handed_over);
}

constexpr auto main_frame = shell::NavigationFrame::main;
constexpr auto sub_frame = shell::NavigationFrame::sub;
constexpr auto unknown_frame = shell::NavigationFrame::unknown;
constexpr auto by_user = shell::LoadStarter::user;
constexpr auto by_program = shell::LoadStarter::program;
constexpr auto by_page = shell::LoadStarter::page;
constexpr auto by_unknown = shell::LoadStarter::unknown;
constexpr const char* kPortal = "https://keluna.solvanta.com";
constexpr const char* kOther = "http://attacker.example";

INSTANTIATE_TEST_SUITE_P(
    Table, HandOver,
    testing::Values(
        // A click or key of the user, in any frame, whoever started the load before.
        HandOverCase{"ClickInAFrame", "tel:+4930123", true, false, sub_frame, by_page, kOther,
                     true},
        HandOverCase{"Click", "mailto:desk@solvanta.com", true, false, unknown_frame, by_unknown,
                     "", true},
        // The top-level page's load redirected to a sign-in page or a phone number: a load of
        // the user, the shell or the portal's own page.
        HandOverCase{"RedirectOfUsersLoad", "https://keluna.solvanta.com/auth/v1/authorize", false,
                     true, main_frame, by_user, "", true},
        HandOverCase{"RedirectOfStartPage", "https://accounts.google.com/", false, true, main_frame,
                     by_program, "", true},
        HandOverCase{"RedirectOfPortalPagesLoad", "tel:+4930123", false, true, main_frame, by_page,
                     kPortal, true},
        // ... not of a load that a frame or another origin's page started, or that no one
        // vouches for.
        HandOverCase{"RedirectOfOtherOriginsLoad", "https://accounts.google.com/", false, true,
                     main_frame, by_page, kOther, false},
        HandOverCase{"RedirectOfUnknownStarter", "tel:+4930123", false, true, main_frame,
                     by_unknown, "", false},
        HandOverCase{"RedirectOfOpaqueOrigin", "tel:+4930123", false, true, main_frame, by_page,
                     "null", false},
        // Frames' redirects, and redirects the engine cannot place, never, even while the
        // user's own load of the top-level page is under way.
        HandOverCase{"FrameRedirect", "tel:+4930123", false, true, sub_frame, by_user, "", false},
        HandOverCase{"UnplacedRedirect", "https://accounts.google.com/", false, true, unknown_frame,
                     by_program, "", false},
        // A page of the portal moving to a sign-in page by itself (a frame of its own on the
        // authorisation path, or a script after waiting for something) ...
        HandOverCase{"PortalPageToSignIn", "https://accounts.google.com/", false, false,
                     unknown_frame, by_page, kPortal, true},
        // ... but never to a communication link without the user.
        HandOverCase{"PortalTimerToTel", "tel:+4930123", false, false, unknown_frame, by_page,
                     kPortal, false},
        HandOverCase{"PortalTimerToMail", "mailto:desk@solvanta.com", false, false, main_frame,
                     by_page, kPortal, false},
        HandOverCase{"PortalTimerToSms", "sms:+4930123", false, false, unknown_frame, by_page,
                     kPortal, false},
        HandOverCase{"PortalTimerToFacetime", "facetime:user@example.org", false, false,
                     unknown_frame, by_page, kPortal, false},
        // Pages of other origins, and pages that hide where they come from.
        HandOverCase{"OtherOriginToSignIn", "https://accounts.google.com/", false, false, sub_frame,
                     by_page, kOther, false},
        HandOverCase{"NoReferrerToSignIn", "https://keluna.solvanta.com/auth/v1/authorize", false,
                     false, unknown_frame, by_unknown, "", false},
        HandOverCase{"LookAlikeOrigin", "https://accounts.google.com/", false, false, unknown_frame,
                     by_page, "https://keluna.solvanta.com.attacker.example", false}),
    [](const testing::TestParamInfo<HandOverCase>& info) { return info.param.name; });

// Processes that start for real; the test lets each end, in order, when it drains them, and a
// later call moves the opener's clock on by its delay.
class SteppedProcesses final : public shell::Processes {
public:
    std::optional<int> start(const std::vector<std::string>& argv,
                             std::function<void(int)> ended) override {
        const shell::system::Spawned spawned = shell::system::spawn_with_null_streams(argv);
        if (spawned.error != 0) {
            return spawned.error;
        }
        running_.push_back({spawned.pid, std::move(ended)});
        return std::nullopt;
    }

    void call_later(std::chrono::milliseconds delay, std::function<void()> callback) override {
        later_.push_back({delay, std::move(callback)});
    }

    void drain() {
        while (!running_.empty() || !later_.empty()) {
            if (!running_.empty()) {
                auto [pid, ended] = std::move(running_.front());
                running_.pop_front();
                int status = 0;
                while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
                }
                ended(status);
            } else {
                auto [delay, callback] = std::move(later_.front());
                later_.pop_front();
                now += delay;
                callback();
            }
        }
    }

    ExternalOpener::Clock::time_point now{};

private:
    std::deque<std::pair<int, std::function<void(int)>>> running_;
    std::deque<std::pair<std::chrono::milliseconds, std::function<void()>>> later_;
};

// A stand-in launcher: records its arguments and where its standard streams lead, then
// behaves as told by its own file name.
class Opener : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("keluna-opener-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        record_ = dir_ / "record";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string make_launcher(const std::string& name, const std::string& ending) {
        const auto path = dir_ / name;
        // Where the streams lead is read before anything here redirects them.
        std::ofstream(path)
            << "#!/bin/sh\n"
            << "s0=$(readlink /proc/$$/fd/0) s1=$(readlink /proc/$$/fd/1) "
               "s2=$(readlink /proc/$$/fd/2)\n"
            << "{ for a in \"$@\"; do printf 'arg:%s\\n' \"$a\"; done\n"
            << "  printf 'fd0:%s\\nfd1:%s\\nfd2:%s\\n' \"$s0\" \"$s1\" \"$s2\"; } > '"
            << record_.string() << "'\n"
            << ending << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path.string();
    }

    // Runs the opener on the URLs, lets every launch end, and gives what it wrote.
    std::string open(const std::string& program, const std::vector<std::string>& hrefs,
                     std::vector<std::string> arguments = {}) {
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* messages = open_memstream(&buffer, &size);
        SteppedProcesses processes;
        auto opener =
            std::make_shared<ExternalOpener>(Launcher{program, std::move(arguments)}, processes,
                                             messages, [&processes] { return processes.now; });
        for (const std::string& href : hrefs) {
            const auto target = url::parse(href);
            EXPECT_TRUE(target) << href;
            open_in_default_browser(*target, *opener);
        }
        processes.drain();
        std::fclose(messages);
        std::string written(buffer, size);
        std::free(buffer);
        return written;
    }

    std::string open(const std::string& program, const std::string& href,
                     std::vector<std::string> arguments = {}) {
        return open(program, std::vector<std::string>{href}, std::move(arguments));
    }

    std::string record() const {
        std::ifstream in(record_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path dir_;
    std::filesystem::path record_;
};

TEST_F(Opener, HandsTheSerialisedUrlAsOneArgumentWithNullStreams) {
    const std::string launcher = make_launcher("ok", "exit 0");
    EXPECT_EQ(open(launcher, "HTTPS://Example.ORG/a b?q='x' ;$(id)#f"), "");
    EXPECT_EQ(record(),
              "arg:https://example.org/a%20b?q=%27x%27%20;$(id)#f\n"
              "fd0:/dev/null\nfd1:/dev/null\nfd2:/dev/null\n");
}

TEST_F(Opener, PutsTheLauncherArgumentsBeforeTheUrl) {
    const std::string launcher = make_launcher("ok", "exit 0");
    EXPECT_EQ(open(launcher, "mailto:desk@solvanta.com", {"--"}), "");
    EXPECT_EQ(record().substr(0, record().find("fd0")), "arg:--\narg:mailto:desk@solvanta.com\n");
}

TEST_F(Opener, ReportsAFailedLauncherWithoutTheUrlsSecrets) {
    const std::string exits = make_launcher("exits", "exit 3");
    EXPECT_EQ(open(exits, "tel:+4930123"),
              "could not open tel:+4930123 in the default browser: Launcher \"" + exits +
                  "\" \"tel:+4930123\" failed with exit status 3\n");

    // User info, query and fragment (a sign-in request's state, say) stay out of the message,
    // in both places that name the URL; the launcher still got all of it.
    const std::string killed = make_launcher("killed", "kill -TERM $$");
    EXPECT_EQ(open(killed, "https://user:pw@example.org/authorize?state=S3CRET#token"),
              "could not open https://example.org/authorize in the default browser: Launcher \"" +
                  killed +
                  "\" \"https://example.org/authorize\" failed with signal 15 (Terminated)\n");
    EXPECT_EQ(record().substr(0, record().find("fd0")),
              "arg:https://user:pw@example.org/authorize?state=S3CRET#token\n");
}

TEST_F(Opener, LaunchesOneAfterTheOtherInTheOrderAsked) {
    // Each launcher appends its argument and the number of launchers running at its start.
    const auto log = dir_ / "order";
    const auto path = dir_ / "slow";
    std::ofstream(path) << "#!/bin/sh\n"
                        << "echo \"$1 $(ls '" << dir_.string() << "' | grep -c '^running')\" >> '"
                        << log.string() << "'\n"
                        << "touch '" << dir_.string() << "/running-$$'; sleep 0.1; rm '"
                        << dir_.string() << "/running-$$'\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    EXPECT_EQ(open(path.string(), {"https://a.example/", "https://b.example/", "tel:+4930123"}),
              "");
    std::ifstream in(log);
    const std::string order{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(order, "https://a.example/ 0\nhttps://b.example/ 0\ntel:+4930123 0\n");
}

TEST_F(Opener, DropsWhatExceedsTheQueueAndSaysHowMany) {
    const std::string launcher = make_launcher("ok", "exit 0");
    std::vector<std::string> hrefs;
    for (int i = 0; i < 30; ++i) {
        hrefs.push_back("https://loop.example/" + std::to_string(i));
    }
    // One starts at once and eight wait: the other 21 are dropped, and told in one line.
    EXPECT_EQ(open(launcher, hrefs), "too many requests to open links: 21 dropped\n");
}

TEST_F(Opener, MailLinksLoseTheirAttachments) {
    const std::string launcher = make_launcher("ok", "exit 0");
    EXPECT_EQ(open(launcher, "mailto:desk@solvanta.com?subject=Hi&ATTACH=%2Fetc%2Fpasswd"), "");
    EXPECT_EQ(record().substr(0, record().find("fd0")),
              "arg:mailto:desk@solvanta.com?subject=Hi\n");
}

TEST_F(Opener, ReportsALauncherThatCannotStart) {
    const std::string missing = (dir_ / "missing").string();
    EXPECT_EQ(open(missing, "https://example.org/"),
              "could not open https://example.org/ in the default browser: No such file or "
              "directory (os error 2)\n");

    const auto not_executable = dir_ / "not-executable";
    std::ofstream(not_executable) << "#!/bin/sh\n";
    EXPECT_EQ(open(not_executable.string(), "https://example.org/"),
              "could not open https://example.org/ in the default browser: Permission denied "
              "(os error 13)\n");
}

TEST_F(Opener, NeverHandsOtherSchemesToTheSystem) {
    const std::string launcher = make_launcher("ok", "exit 0");
    const struct {
        const char* href;
        const char* shown;
    } refused[] = {
        {"file:///etc/passwd", "file:///etc/passwd"},
        {"smb://server/share", "smb://server/share"},
        {"ftp://example.org/", "ftp://example.org/"},
        {"javascript:alert(1)", "javascript:alert(1)"},
        {"data:text/html,x", "data:text/html"},
        {"about:blank", "about:blank"},
        {"blob:https://example.org/1", "blob:https://example.org/1"},
        {"vscode://open?x", "vscode://open"},
        {"afp://server/", "afp://server/"},
        // The application's own scheme: a page must not make the shell call itself.
        {"com.solvanta.keluna://auth/callback?code=ATTACKER#t",
         "com.solvanta.keluna://auth/callback"},
    };
    for (const auto& c : refused) {
        const auto target = url::parse(c.href);
        ASSERT_TRUE(target);
        EXPECT_EQ(open(launcher, c.href), "could not open " + std::string(c.shown) +
                                              " in the default browser: the scheme \"" +
                                              std::string(target->scheme()) +
                                              "\" is not handed to the system\n");
    }
    EXPECT_EQ(record(), "") << "the launcher must not have run";

    for (const char* href : {"facetime-audio:user@example.org", "sms:+4930123"}) {
        EXPECT_EQ(open(launcher, href), "") << href;
    }
}

// Launches that end only when the test says, on a clock that moves only when the test runs the
// calls that are due.
class ClockedProcesses final : public shell::Processes {
public:
    using Clock = ExternalOpener::Clock;

    std::optional<int> start(const std::vector<std::string>& argv,
                             std::function<void(int)> ended) override {
        started.push_back({now, argv.back()});
        running_.push_back(std::move(ended));
        return std::nullopt;
    }

    void call_later(std::chrono::milliseconds delay, std::function<void()> callback) override {
        later_.push_back({now + delay, std::move(callback)});
    }

    // Ends the running launches, oldest first, with exit status 0.
    void end_running() {
        while (!running_.empty()) {
            auto ended = std::move(running_.front());
            running_.pop_front();
            ended(0);
        }
    }

    // Moves the clock on to `until`, running each call when its time comes.
    void run_until(Clock::time_point until) {
        for (;;) {
            auto due =
                std::min_element(later_.begin(), later_.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
            if (due == later_.end() || due->first > until) {
                break;
            }
            now = due->first;
            auto callback = std::move(due->second);
            later_.erase(due);
            callback();
        }
        now = until;
    }

    Clock::time_point now{};
    std::vector<std::pair<Clock::time_point, std::string>> started;

private:
    std::deque<std::function<void(int)>> running_;
    std::vector<std::pair<Clock::time_point, std::function<void()>>> later_;
};

TEST(OpenerPace, LaunchesBeyondTheRateStartWhenTheRateAllowsWhateverRuns) {
    using namespace std::chrono_literals;
    ClockedProcesses processes;
    std::FILE* messages = std::tmpfile();
    auto opener =
        std::make_shared<ExternalOpener>(Launcher{"/usr/bin/xdg-open", {}}, processes, messages,
                                         [&processes] { return processes.now; });
    const auto t0 = processes.now;
    for (int n = 1; n <= 7; ++n) {
        opener->open(*url::parse("https://site.example/" + std::to_string(n)));
    }
    // The first holds the queue; once it and the next three end at once, the rate (four a
    // second) holds back the fifth, while the first launch's hold is still pending.
    for (int n = 0; n < 4; ++n) {
        processes.end_running();
    }
    ASSERT_EQ(processes.started.size(), 4u);
    processes.run_until(t0 + 1s);
    ASSERT_EQ(processes.started.size(), 5u) << "the fifth waits for the running launch's hold";
    EXPECT_EQ(processes.started[4], std::make_pair(t0 + 1s, std::string("https://site.example/5")));
    // The fifth is still running: the sixth waits for its hold, not a moment longer.
    processes.run_until(t0 + 1s + LaunchQueue::kLongestHold - 1ms);
    EXPECT_EQ(processes.started.size(), 5u);
    processes.run_until(t0 + 1s + LaunchQueue::kLongestHold);
    EXPECT_EQ(processes.started.size(), 6u);
    std::fclose(messages);
}

}  // namespace
}  // namespace keluna
