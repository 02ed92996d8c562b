// The bridge's decoding and serving of a page's message, on any bytes: parse_message and the
// argument accessors answer with a value or an error; the message served as the portal's page
// (with recording doubles of the engine and the presenter) answers with JSON text or a refusal,
// and so do the user's choices on whatever menus and tray icons it made; the event detail built
// around any payload is JSON text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "../shell/recording_engine.hpp"
#include "fuzz_check.hpp"
#include "shell/app.hpp"
#include "shell/bridge/arguments.hpp"
#include "shell/bridge/listeners.hpp"
#include "shell/bridge/permission_table.hpp"
#include "shell/bridge/resources.hpp"
#include "shell/bridge/server.hpp"

namespace {

using namespace keluna::shell;
using namespace keluna::shell::bridge;

class FuzzEngine final : public RecordingEngine {
public:
    Result<std::string> base_directory(paths::BaseDirectory) override {
        return std::string("/home/u");
    }
    Result<std::string> current_directory() override { return std::string("/srv"); }
    EventHandler delivery(const std::string&, ListenerId id, const std::string& event) override {
        return [id, event](std::string_view payload) {
            const std::string detail = event_detail(id, event, payload);
            keluna::fuzz::check(nlohmann::json::accept(detail), "a delivery that is not JSON",
                                detail);
        };
    }
};

// Serves the message as the portal's page would send it, then plays the user on what it made.
void serve(const Message& message, std::string_view text) {
    // Reading the file system is the system's matter, not the message's.
    if (message.name == "images.from_path") {
        return;
    }
    static const Settings settings = [] {
        Settings s;
        s.product_name = "KELUNA";
        s.identifier = "com.solvanta.keluna.desktop";
        s.portal_url = keluna::url::parse("https://keluna.solvanta.com/").value();
        s.permissions = default_permission_table();
        return s;
    }();
    static const PackageInfo package = [] {
        PackageInfo p;
        p.name = "KELUNA";
        p.version = text::SemVer::parse("0.1.0").value();
        return p;
    }();
    EventBus bus;
    FuzzEngine engine;
    RecordingPresenter presenter;
    PageResources resources;
    Services services{settings, package, bus, resources, engine, &presenter};
    const EngineSender sender{"https://keluna.solvanta.com/", "main", "main"};
    // What the page made before the message, under numbers that seeds name: listeners of every
    // event the shell emits (1 to 3), an image (4), a menu (5) with a normal item (6), a check
    // item (7) and a submenu item (8) whose menu (9) holds one item (10), and a tray icon (11,
    // identifier "t") with that menu.
    static constexpr const char* kSetup[][2] = {
        {"events.listen", R"({"event":"menus://item-chosen"})"},
        {"events.listen", R"({"event":"tray://activated"})"},
        {"events.listen", R"({"event":"tray://item-chosen"})"},
        {"images.from_rgba", R"({"width":1,"height":1,"rgba":"AAAAAA=="})"},
        {"menus.create",
         (R"({"items":[{"text":"a","action":"a"},)"
          R"({"kind":"check","text":"b"},{"kind":"submenu","text":"c","items":[{"text":"d"}]}]})")},
        {"tray.create", R"({"identifier":"t","menu":5,"icon":4})"},
    };
    for (const auto& [name, args] : kSetup) {
        const auto made =
            answer(services, sender,
                   std::string("d\nhttps://keluna.solvanta.com/\n") + args + "\n" + name);
        keluna::fuzz::check(made.ok(), "the page's resources could not be made", name);
    }
    // The message twice: what the first made, the second may change.
    for (int round = 0; round < 2; ++round) {
        const auto answered = answer(services, sender, text);
        if (answered) {
            keluna::fuzz::check(nlohmann::json::accept(answered.value()),
                                "an answer that is not JSON", answered.value());
        }
    }
    for (ResourceId item = 1; item < 12; ++item) {
        if (presenter.bar_choice) {
            presenter.bar_choice(item);
        }
        for (const auto& popup : presenter.popups) {
            popup.chosen(item);
        }
        for (const auto& tray : presenter.trays) {
            tray->callbacks.chosen(item);
            tray->callbacks.activated(Activation::primary, Point{});
        }
    }
    resources.clear(bus);
    keluna::fuzz::check(!presenter.menu_bar, "the page's menus outlived its document");
    for (const auto& tray : presenter.trays) {
        keluna::fuzz::check(tray->withdrawn, "a tray icon outlived its document");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto message = parse_message(text);
    if (message) {
        keluna::fuzz::check(message->args.is_object(), "arguments that are not an object");
        keluna::fuzz::check(depth_within(message->args, kMaxMessageDepth), "too deep a message");
        const Arguments args(message->args);
        for (const char* key : {"event", "payload", "id", "paths", "path", "label", "x", "text",
                                "menu", "item", "tray", "image", "rgba", "bytes"}) {
            (void)args.string(key);
            (void)args.optional_string(key);
            (void)args.strings(key);
            (void)args.identifier(key);
            (void)args.number(key);
            (void)args.boolean(key);
            (void)args.shown_text(key, 256, true);
        }
        (void)to_json_text(message->args);
        serve(message.value(), text);
    }
    const std::string detail = event_detail(7, "fuzz", text);
    keluna::fuzz::check(nlohmann::json::accept(detail), "an event detail that is not JSON", detail);
    return 0;
}
