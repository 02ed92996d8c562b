#include <gtest/gtest.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "parsed.hpp"
#include "shell/links/carry_out.hpp"
#include "signin/deep_link.hpp"

namespace keluna {
namespace {

using testing_support::must_parse;

constexpr std::string_view kScheme = "com.solvanta.keluna";

struct TargetCase {
    const char* portal;
    const char* link;
    const char* target;  // nullptr: not the sign-in callback link
};

class SignInCallbackTarget : public testing::TestWithParam<TargetCase> {};

TEST_P(SignInCallbackTarget, BuildsThePortalRootWithTheLinksQueryAndFragment) {
    const auto& c = GetParam();
    const auto target = sign_in_callback_target(must_parse(c.portal), kScheme, must_parse(c.link));
    if (c.target == nullptr) {
        EXPECT_FALSE(target) << c.link << " gave " << target->href();
    } else {
        ASSERT_TRUE(target) << c.link;
        EXPECT_EQ(target->href(), c.target);
    }
}

constexpr const char* kPortal = "https://keluna.solvanta.com/";

INSTANTIATE_TEST_SUITE_P(
    Table, SignInCallbackTarget,
    testing::Values(
        TargetCase{kPortal, "com.solvanta.keluna://auth/callback?x=1#top",
                   "https://keluna.solvanta.com/?x=1#top"},
        TargetCase{kPortal, "com.solvanta.keluna://auth/callback", "https://keluna.solvanta.com/"},
        TargetCase{kPortal, "com.solvanta.keluna://auth/callback?",
                   "https://keluna.solvanta.com/?"},
        TargetCase{kPortal, "com.solvanta.keluna://auth/callback#",
                   "https://keluna.solvanta.com/#"},
        TargetCase{kPortal, "com.solvanta.keluna://user:secret@auth:99/callback?c=2",
                   "https://keluna.solvanta.com/?c=2"},
        TargetCase{kPortal, "COM.Solvanta.KELUNA://auth/callback?c=3",
                   "https://keluna.solvanta.com/?c=3"},
        TargetCase{kPortal, "com.solvanta.keluna://auth/x/../callback",
                   "https://keluna.solvanta.com/"},
        // The apostrophe is escaped for the https target; escapes pass as they are.
        TargetCase{kPortal, "com.solvanta.keluna://auth/callback?s='a'%20b#%27x'",
                   "https://keluna.solvanta.com/?s=%27a%27%20b#%27x'"},
        // The portal URL's own path, query and fragment do not survive.
        TargetCase{"https://user@keluna.solvanta.com:8443/app/start?v=1#home",
                   "com.solvanta.keluna://auth/callback?code=9",
                   "https://user@keluna.solvanta.com:8443/?code=9"},
        TargetCase{"https://keluna.solvanta.com/app?v=1#home",
                   "com.solvanta.keluna://auth/callback", "https://keluna.solvanta.com/"},
        // Not the callback link.
        TargetCase{kPortal, "com.solvanta.keluna://AUTH/callback", nullptr},
        TargetCase{kPortal, "com.solvanta.keluna://auth/callback/", nullptr},
        TargetCase{kPortal, "com.solvanta.keluna://auth/callback/x", nullptr},
        TargetCase{kPortal, "com.solvanta.keluna://auth/Callback", nullptr},
        TargetCase{kPortal, "com.solvanta.keluna://auth/%63allback", nullptr},
        TargetCase{kPortal, "com.solvanta.keluna:///callback", nullptr},
        TargetCase{kPortal, "com.solvanta.keluna:auth/callback", nullptr},
        TargetCase{kPortal, "https://auth/callback", nullptr},
        TargetCase{kPortal, "com.solvanta.kelunax://auth/callback", nullptr}));

// A stand-in for the shell: one window whose operations are recorded and may fail.
class FakeApp final : public shell::App {
public:
    struct Log {
        std::vector<std::string> calls;
    };

    class FakeWindow final : public shell::Window {
    public:
        FakeWindow(FakeApp& app) : app_(app) {}
        std::string label() const override { return "main"; }
        shell::Status navigate(const url::Url& target) override {
            return record("navigate " + std::string(target.href()), app_.fail_navigate);
        }
        shell::Status restore() override { return record("restore", app_.fail_window_ops); }
        shell::Status show() override { return record("show", app_.fail_window_ops); }
        shell::Status focus() override { return record("focus", app_.fail_window_ops); }

    private:
        shell::Status record(std::string call, bool fail) {
            app_.calls.push_back(std::move(call));
            if (fail) {
                return shell::Error{"the window is busy"};
            }
            return {};
        }
        FakeApp& app_;
    };

    const shell::Settings& settings() const override { return settings_; }
    const shell::PackageInfo& package_info() const override { return package_; }
    shell::Result<std::unique_ptr<shell::Window>> build_window(shell::WindowDescription) override {
        return shell::Error{"not here"};
    }
    std::unique_ptr<shell::Window> find_window(std::string_view label) override {
        calls.push_back("find " + std::string(label));
        if (!has_window || label != "main") {
            return nullptr;
        }
        return std::make_unique<FakeWindow>(*this);
    }
    shell::Result<shell::DeepLinks*> deep_links() override { return shell::Error{"not here"}; }
    shell::Processes& processes() override { return processes_; }

    std::vector<std::string> calls;
    bool has_window = true;
    bool fail_navigate = false;
    bool fail_window_ops = false;

private:
    struct NoProcesses final : shell::Processes {
        std::optional<int> start(const std::vector<std::string>&,
                                 std::function<void(int)>) override {
            return ENOSYS;
        }
        void call_later(std::chrono::milliseconds, std::function<void()>) override {}
    };
    NoProcesses processes_;
    shell::Settings settings_;
    shell::PackageInfo package_;
};

class DeepLinkEvent : public testing::Test {
protected:
    std::string handle(std::string_view payload) {
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* messages = open_memstream(&buffer, &size);
        shell::links::carry_out_links(app_, handle_deep_link_event(portal_, kScheme, payload),
                                      messages);
        std::fclose(messages);
        std::string written(buffer, size);
        std::free(buffer);
        return written;
    }

    FakeApp app_;
    url::Url portal_ = must_parse(kPortal);
};

TEST_F(DeepLinkEvent, LoadsTheCallbackAndBringsTheWindowForward) {
    EXPECT_EQ(handle(R"(["com.solvanta.keluna://auth/callback?code=1#top"])"), "");
    EXPECT_EQ(app_.calls, (std::vector<std::string>{
                              "find main", "navigate https://keluna.solvanta.com/?code=1#top",
                              "restore", "show", "focus"}));
}

TEST_F(DeepLinkEvent, HandlesEveryLinkInOrder) {
    EXPECT_EQ(handle(" [ \"https://example.org/x?secret=1#frag\" ,\n"
                     "\"com.solvanta.keluna://auth/callback?n=1\",\t"
                     "\"com.solvanta.keluna://AUTH/callback?n=2\",\r"
                     "\"com.solvanta.keluna:///callback\",\"com.solvanta.keluna:auth/callback?q\","
                     "\"com.solvanta.keluna://auth/callback?n=3\" ]\n"),
              "ignoring deep link https://example.org/x\n"
              "ignoring deep link com.solvanta.keluna://AUTH/callback\n"
              "ignoring deep link com.solvanta.keluna:///callback\n"
              "ignoring deep link com.solvanta.keluna://auth/callback\n");
    EXPECT_EQ(
        app_.calls,
        (std::vector<std::string>{
            "find main", "navigate https://keluna.solvanta.com/?n=1", "restore", "show", "focus",
            "find main", "navigate https://keluna.solvanta.com/?n=3", "restore", "show", "focus"}));
}

TEST_F(DeepLinkEvent, NamesALongLinkInOneShortLine) {
    const std::string path(60000, 'p');
    std::string shown = "https://example.org/" + path.substr(0, 511 - 20);
    EXPECT_EQ(handle("[\"https://example.org/" + path + "?secret=1\"]"),
              "ignoring deep link " + shown + "\xE2\x80\xA6\n");
}

TEST_F(DeepLinkEvent, DropsAMalformedDeliveryWhole) {
    for (const char* payload : {
             "",
             "not json",
             R"({"url":"com.solvanta.keluna://auth/callback"})",
             R"("com.solvanta.keluna://auth/callback")",
             R"(["com.solvanta.keluna://auth/callback", 1])",
             R"(["com.solvanta.keluna://auth/callback", null])",
             R"(["com.solvanta.keluna://auth/callback", ["https://example.org/"]])",
             R"(["com.solvanta.keluna://auth/callback", "/relative"])",
             R"(["com.solvanta.keluna://auth/callback", "https://exa mple.org/"])",
             R"(["com.solvanta.keluna://auth/callback"] x)",
             R"(["com.solvanta.keluna://auth/callback"][])",
             R"(["com.solvanta.keluna://auth/callback",])",
             "[\"com.solvanta.keluna://auth/callback\", \"https://example.org/\xff\"]",
             "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
         }) {
        EXPECT_EQ(handle(payload), "") << payload;
    }
    EXPECT_EQ(handle(std::string(200000, '[')), "");
    EXPECT_EQ(handle("[]"), "");
    EXPECT_TRUE(app_.calls.empty());
}

TEST_F(DeepLinkEvent, WithoutTheWindowDropsCallbacksSilently) {
    app_.has_window = false;
    EXPECT_EQ(
        handle(R"(["com.solvanta.keluna://auth/callback?a=1", "mailto:x@example.org?subject=s"])"),
        "ignoring deep link mailto://x@example.org\n");
    EXPECT_EQ(app_.calls, (std::vector<std::string>{"find main"}));
}

TEST_F(DeepLinkEvent, AFailedLoadSkipsTheWindowOperationsForThatLink) {
    app_.fail_navigate = true;
    EXPECT_EQ(handle(R"(["com.solvanta.keluna://auth/callback?a=1"])"),
              "could not load the sign-in callback: the window is busy\n");
    EXPECT_EQ(app_.calls,
              (std::vector<std::string>{"find main", "navigate https://keluna.solvanta.com/?a=1"}));
}

TEST_F(DeepLinkEvent, FailingWindowOperationsDoNotStopEachOther) {
    app_.fail_window_ops = true;
    EXPECT_EQ(handle(R"(["com.solvanta.keluna://auth/callback"])"), "");
    EXPECT_EQ(app_.calls,
              (std::vector<std::string>{"find main", "navigate https://keluna.solvanta.com/",
                                        "restore", "show", "focus"}));
}

}  // namespace
}  // namespace keluna
