#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "parsed.hpp"
#include "window/setup.hpp"

namespace keluna {
namespace {

using testing_support::must_parse;

// A stand-in for the shell that keeps what the set-up step installs, as the real one does:
// the window description with its hooks, and the deep link subscription.
class FakeApp final : public shell::App, public shell::DeepLinks {
public:
    FakeApp() {
        settings_.product_name = "KELUNA";
        settings_.portal_url = must_parse("https://keluna.solvanta.com/");
        settings_.deep_link.desktop_schemes = {"com.solvanta.keluna"};
        package_.version = *shell::text::SemVer::parse("0.1.0");
    }

    const shell::Settings& settings() const override { return settings_; }
    const shell::PackageInfo& package_info() const override { return package_; }
    shell::Result<std::unique_ptr<shell::Window>> build_window(
        shell::WindowDescription description) override {
        window.emplace(std::move(description));
        return std::unique_ptr<shell::Window>();
    }
    std::unique_ptr<shell::Window> find_window(std::string_view) override { return nullptr; }
    shell::Result<shell::DeepLinks*> deep_links() override {
        return static_cast<shell::DeepLinks*>(this);
    }
    shell::Result<shell::EventId> on_open_url(shell::DeepLinkDecision decision) override {
        decide = std::move(decision);
        return shell::EventId{1};
    }

    shell::Processes& processes() override { return processes_; }

    std::optional<shell::WindowDescription> window;
    shell::DeepLinkDecision decide;

    // Launches are recorded, not run.
    struct RecordingProcesses final : shell::Processes {
        std::optional<int> start(const std::vector<std::string>& argv,
                                 std::function<void(int)>) override {
            started.push_back(argv.back());
            return std::nullopt;
        }
        void call_later(std::chrono::milliseconds, std::function<void()>) override {}
        std::vector<std::string> started;
    };
    RecordingProcesses processes_;

private:
    shell::Settings settings_;
    shell::PackageInfo package_;
};

const RoutingConfig kRouting{{"accounts.google.com", "appleid.apple.com"}, {}, {"/bin/true", {}}};

TEST(SetUp, BindsTheHooksAndTheSignInReturnToValues) {
    auto app = std::make_shared<FakeApp>();
    ASSERT_TRUE(set_up_main_window(app, kRouting));
    ASSERT_TRUE(app->window);
    EXPECT_EQ(app->window->label, "main");
    EXPECT_EQ(app->window->start_address.href(), "https://keluna.solvanta.com/");

    const auto& allow = app->window->navigation_hook;
    ASSERT_TRUE(allow);
    const url::Url page = must_parse("https://keluna.solvanta.com/bookings");
    const url::Url mail = must_parse("mailto:desk@solvanta.com");
    const url::Url sign_in = must_parse("https://accounts.google.com/o/oauth2/v2/auth");
    EXPECT_TRUE(allow(shell::NavigationRequest{page}));
    EXPECT_FALSE(allow(shell::NavigationRequest{mail, true}));
    EXPECT_FALSE(allow(shell::NavigationRequest{sign_in}));
    // The authorisation path is a sign-in page on the portal's host only.
    EXPECT_FALSE(allow(shell::NavigationRequest{
        must_parse("https://keluna.solvanta.com/auth/v1/authorize?provider=google")}));
    EXPECT_TRUE(
        allow(shell::NavigationRequest{must_parse("https://id.example/auth/v1/authorize")}));
    ASSERT_TRUE(app->window->new_window_hook);
    EXPECT_EQ(app->window->new_window_hook(page), shell::NewWindowAnswer::deny);
    // The launches go one at a time: the first has not ended, so the others wait.
    EXPECT_EQ(app->processes_.started, std::vector<std::string>{"mailto:desk@solvanta.com"});

    ASSERT_TRUE(app->decide);
    const auto actions = app->decide(R"(["com.solvanta.keluna://auth/callback?code=1"])");
    ASSERT_EQ(actions.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<shell::LoadLink>(actions[0]));
    EXPECT_EQ(std::get<shell::LoadLink>(actions[0]).target.href(),
              "https://keluna.solvanta.com/?code=1");
}

// The shell keeps the hooks and the subscription for as long as it lives; if they held the
// application handle, the application would keep itself alive (and the leak checker would
// report it when this test ends).
TEST(SetUp, LeavesTheApplicationToItsOwner) {
    auto app = std::make_shared<FakeApp>();
    const std::weak_ptr<FakeApp> watch = app;
    ASSERT_TRUE(set_up_main_window(app, kRouting));
    ASSERT_TRUE(app->window && app->window->navigation_hook && app->decide);
    app.reset();
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace keluna
