// The cost of routing: parsing a navigation target and deciding on it, and what the external
// opener adds to the launcher's own run time.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "routing/navigation_policy.hpp"
#include "routing/opener.hpp"
#include "shell/system/spawn.hpp"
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
        benchmark::DoNotOptimize(keluna::route_navigation(*target, kHosts, "keluna.solvanta.com"));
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
        benchmark::DoNotOptimize(
            keluna::route_navigation(parsed[i], kHosts, "keluna.solvanta.com"));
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

// Starting the launcher as the opener does (standard streams on the null device) and waiting
// for it: the difference to SpawnTrueAlone is what the start adds.
void SpawnWithNullStreams(benchmark::State& state) {
    const std::vector<std::string> argv{"/bin/true", "https://www.solvanta.com/terms?lang=en#top"};
    for (auto _ : state) {
        const auto spawned = keluna::shell::system::spawn_with_null_streams(argv);
        if (spawned.error != 0) {
            state.SkipWithError("cannot spawn /bin/true");
            break;
        }
        int status = 0;
        waitpid(spawned.pid, &status, 0);
    }
}
BENCHMARK(SpawnWithNullStreams)->Unit(benchmark::kMicrosecond);

// What the opener itself costs for one URL, the launch aside: the scheme check, the mail
// link's clean-up, the message text and the queue. Each launch ends at once, a second apart.
class EndAtOnce final : public keluna::shell::Processes {
public:
    std::optional<int> start(const std::vector<std::string>&,
                             std::function<void(int)> ended) override {
        ended_ = std::move(ended);
        return std::nullopt;
    }
    void call_later(std::chrono::milliseconds, std::function<void()>) override {}
    void end() { std::exchange(ended_, nullptr)(0); }

private:
    std::function<void(int)> ended_;
};

void OpenerAroundTheLaunch(benchmark::State& state) {
    const auto target = keluna::url::parse("https://www.solvanta.com/terms?lang=en#top");
    EndAtOnce processes;
    keluna::ExternalOpener::Clock::time_point now{};
    auto opener = std::make_shared<keluna::ExternalOpener>(
        keluna::Launcher{"/bin/true", {}}, processes, stderr, [&now] { return now; });
    for (auto _ : state) {
        keluna::open_in_default_browser(*target, *opener);
        processes.end();
        now += std::chrono::seconds(1);
    }
}
BENCHMARK(OpenerAroundTheLaunch);

}  // namespace
