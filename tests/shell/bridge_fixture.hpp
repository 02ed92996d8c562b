// Serving bridge messages as the portal's page in the window "main" sends them, with the
// recording doubles of the backend: the fixture of the bridge's tests.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "recording_engine.hpp"
#include "shell/app.hpp"
#include "shell/bridge/permission_table.hpp"
#include "shell/bridge/resources.hpp"
#include "shell/bridge/server.hpp"

namespace keluna::shell::bridge {

inline constexpr std::string_view kPortalPage = "https://keluna.solvanta.com/bookings";

// Records what reaches the engine; delivers events into `delivered` as "<document> <listener>
// <event> <payload>".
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

class BridgeFixture : public ::testing::Test {
protected:
    using Json = nlohmann::json;

    BridgeFixture() {
        settings_.product_name = "KELUNA";
        settings_.identifier = "com.solvanta.keluna.desktop";
        settings_.portal_url = url::parse("https://keluna.solvanta.com/").value();
        settings_.permissions = default_permission_table();
        package_.name = "KELUNA";
        package_.version = text::SemVer::parse("1.4.2").value();
    }

    // The message as the bridge's script sends it, from `document_url` in document "doc-1".
    static std::string message(std::string_view name, Json args,
                               std::string_view document_url = kPortalPage,
                               std::string_view document = "doc-1") {
        return message_text(Message{std::string(name), std::move(args), std::string(document_url),
                                    std::string(document)});
    }

    Result<std::string> send(std::string_view text, std::string_view engine_url = kPortalPage,
                             std::string_view window = "main") {
        Services services{settings_,  package_, bus_,
                          resources_, engine_,  with_presenter_ ? &presenter_ : nullptr};
        return answer(services, EngineSender{engine_url, window, window}, text);
    }

    // The answer to the request, which must succeed.
    Json value(std::string_view name, Json args = Json::object()) {
        auto result = send(message(name, std::move(args)));
        EXPECT_TRUE(result.ok()) << name << ": " << (result ? "" : result.error().message);
        return result ? Json::parse(result.value()) : Json();
    }

    // The refusal of the request, which must fail.
    std::string refusal(const Result<std::string>& result) {
        EXPECT_FALSE(result.ok()) << result.value();
        return result ? std::string() : result.error().message;
    }
    std::string refusal(std::string_view name, Json args) {
        return refusal(send(message(name, std::move(args))));
    }

    Settings settings_;
    PackageInfo package_;
    EventBus bus_;
    RecordingPresenter presenter_;
    bool with_presenter_ = true;
    PageResources resources_;  // after the presenter, whose handles it holds
    FakeEngine engine_;
};

}  // namespace keluna::shell::bridge
