// The cost of routing: parsing a navigation target and deciding on it, and what the external
// opener adds to the launcher's own run time.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "routing/navigation_policy.hpp"
#include "routing/opener.hpp"
#include "url/url.hpp"

extern char** environ;

namespace {

const keluna::SignInHosts kHosts{"accounts.google.com", "appleid.apple.com"};

const std::vector<std::string> kTargets = {
    "https://keluna.solvanta.com/bookings/42?from=2026-01-02#summary",
    "https://keluna.solvanta.com/",
    "https://keluna.solvanta.com/auth/v1/authorize?provider=google&redirect_to=%2F",
    "https://accounts.google.com/o/oauth2/v2/auth?client_id=1234&scope=openid%20email",
    "https://eu.accounts.google.com/signin",
    "https://appleid.apple.com/auth/authorize?client_id=com.solvanta.keluna.desktop",
    "mailto:desk@solvanta.com?subject=Booking%2042",
    "tel:+4930123456",
    "https://www.solvanta.com/terms",
    "about:blank",
};

void ParseAndRoute(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        auto target = keluna::url::parse(kTargets[i]);
        benchmark::DoNotOptimize(keluna::route_navigation(*target, kHosts));
        i = (i + 1) % kTargets.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ParseAndRoute);

void RouteParsed(benchmark::State& state) {
    std::vector<keluna::url::Url> parsed;
    for (const auto& text : kTargets) {
        parsed.push_back(*keluna::url::parse(text));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(keluna::route_navigation(parsed[i], kHosts));
        i = (i + 1) % parsed.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RouteParsed);

// The floor: /bin/true spawned and waited for, with nothing around it.
void SpawnTrueAlone(benchmark::State& state) {
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    for (auto _ : state) {
        pid_t pid = -1;
        if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot spawn /bin/true");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
}
BENCHMARK(SpawnTrueAlone)->Unit(benchmark::kMicrosecond);

// The opener with /bin/true as the launcher: the difference to SpawnTrueAlone is its overhead.
void OpenerWithTrue(benchmark::State& state) {
    const auto target = keluna::url::parse("https://www.solvanta.com/terms?lang=en#top");
    const keluna::Launcher launcher{"/bin/true", {}, {"com.solvanta.keluna"}};
    for (auto _ : state) {
        keluna::open_in_default_browser(*target, launcher, stderr);
    }
}
BENCHMARK(OpenerWithTrue)->Unit(benchmark::kMicrosecond);

}  // namespace
