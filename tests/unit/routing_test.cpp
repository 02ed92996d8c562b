#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "routing/navigation_policy.hpp"
#include "routing/opener.hpp"

namespace keluna {
namespace {

const SignInHosts kHosts{"accounts.google.com", "appleid.apple.com"};

struct RouteCase {
    const char* url;
    NavigationRoute route;
};

class RouteNavigation : public testing::TestWithParam<RouteCase> {};

TEST_P(RouteNavigation, DecidesOnTheParsedUrl) {
    const auto target = url::parse(GetParam().url);
    ASSERT_TRUE(target) << GetParam().url;
    EXPECT_EQ(route_navigation(*target, kHosts), GetParam().route) << target->href();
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
        // The authorisation path prefix on any host.
        RouteCase{"https://keluna.solvanta.com/auth/v1/authorize?provider=google", out},
        RouteCase{"http://127.0.0.1:8080/auth/v1/authorize", out},
        RouteCase{"https://id.example/auth/v1/authorize/next", out},
        RouteCase{"https://id.example/auth/v1/authorizeX", out},
        RouteCase{"https://id.example/x/../auth/v1/authorize", out},
        RouteCase{"https://id.example/auth/v1/authoriz", in},
        RouteCase{"https://id.example/AUTH/v1/authorize", in},
        RouteCase{"https://id.example/auth/v2/authorize", in},
        RouteCase{"https://id.example/%61uth/v1/authorize", in},
        // Everything else stays: the shell and the engine decide what it does.
        RouteCase{"about:blank", in}, RouteCase{"data:text/html,hi", in},
        RouteCase{"blob:https://keluna.solvanta.com/1d3a", in}, RouteCase{"file:///etc/passwd", in},
        RouteCase{"com.solvanta.keluna://auth/callback?code=1", in}));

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

    // Runs the opener and gives what it wrote.
    std::string open(const std::string& program, const std::string& href,
                     std::vector<std::string> arguments = {}) {
        const auto target = url::parse(href);
        EXPECT_TRUE(target);
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* messages = open_memstream(&buffer, &size);
        open_in_default_browser(*target, {program, std::move(arguments), {"com.solvanta.keluna"}},
                                messages);
        std::fclose(messages);
        std::string written(buffer, size);
        std::free(buffer);
        return written;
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

TEST_F(Opener, ReportsAFailedLauncher) {
    const std::string exits = make_launcher("exits", "exit 3");
    EXPECT_EQ(open(exits, "tel:+4930123"),
              "could not open tel:+4930123 in the default browser: Launcher \"" + exits +
                  "\" \"tel:+4930123\" failed with exit status 3\n");

    const std::string killed = make_launcher("killed", "kill -TERM $$");
    EXPECT_EQ(open(killed, "https://example.org/"),
              "could not open https://example.org/ in the default browser: Launcher \"" + killed +
                  "\" \"https://example.org/\" failed with signal 15 (Terminated)\n");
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
    for (const char* href : {"file:///etc/passwd", "smb://server/share", "ftp://example.org/",
                             "javascript:alert(1)", "data:text/html,x", "about:blank",
                             "blob:https://example.org/1", "vscode://open?x", "afp://server/"}) {
        const auto target = url::parse(href);
        ASSERT_TRUE(target);
        EXPECT_EQ(open(launcher, href), "could not open " + std::string(target->href()) +
                                            " in the default browser: the scheme \"" +
                                            std::string(target->scheme()) +
                                            "\" is not handed to the system\n");
    }
    EXPECT_EQ(record(), "") << "the launcher must not have run";

    for (const char* href : {"facetime-audio:user@example.org", "sms:+4930123",
                             "com.solvanta.keluna://auth/callback?code=1"}) {
        EXPECT_EQ(open(launcher, href), "") << href;
    }
}

}  // namespace
}  // namespace keluna
