// Doubles of the backend for serving bridge requests without a display. The engine: each
// windows.* and webviews.* request records its name and answers with its family's text
// ("window answer", "webview answer"); a test adds the folders and deliveries it needs in a
// class of its own. The presenter: records what it is asked to show, and keeps the callbacks
// it is given so that a test can play the user.
#pragma once

#include <nlohmann/json.hpp>

#include <charconv>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/bridge/catalogue.hpp"
#include "shell/bridge/engine.hpp"
#include "shell/bridge/presenter.hpp"

namespace keluna::shell::bridge {

// Answers every windows.* and webviews.* request, records its name in `calls`.
class RecordingEngine : public Engine {
public:
    Result<nlohmann::json> answer(EngineRequest request, const Arguments&) override {
        const std::string_view name = engine_request_name(request);
        calls.emplace_back(name);
        return nlohmann::json(name.starts_with("windows.") ? "window answer" : "webview answer");
    }

    std::vector<std::string> calls;
};

// Decodes data of the form "image:<width>x<height>" into an image of that size whose every
// byte is 0x7F, and refuses any other: at once, or when the test says.
class RecordingPresenter : public Presenter {
public:
    struct Popup {
        MenuView menu;
        std::optional<Point> at;
        MenuChoice chosen;
    };
    struct Tray {
        TrayView view;
        TrayCallbacks callbacks;
        bool withdrawn = false;
    };

    // Told at once, or kept until finish_decodes() while decode_later is set.
    std::unique_ptr<decoding::Decoding> decode_image(std::vector<std::uint8_t> data,
                                                     decoding::Decoded done) override {
        auto decode = std::make_shared<Decode>(Decode{decoded(data), std::move(done)});
        if (!decode_later) {
            decode->done(std::move(decode->outcome));
            return nullptr;
        }
        decodes.push_back(decode);
        return std::make_unique<DecodeHandle>(decode);
    }

    // Tells the outcome of every kept decode that was not abandoned.
    void finish_decodes() {
        for (const auto& decode : std::exchange(decodes, {})) {
            if (!decode->abandoned) {
                // Hearing it ends the decode's handle, which must not end the callback too.
                const decoding::Decoded done = std::move(decode->done);
                done(std::move(decode->outcome));
            }
        }
    }

    Status popup_menu(const MenuView& menu, std::optional<Point> at, MenuChoice chosen) override {
        popups.push_back({menu, at, std::move(chosen)});
        return {};
    }

    Result<std::unique_ptr<MenuBarControl>> take_menu_bar(MenuChoice chosen) override {
        bar_choice = std::move(chosen);
        return std::unique_ptr<MenuBarControl>(std::make_unique<Bar>(*this));
    }

    Result<std::unique_ptr<TrayPublication>> publish_tray(const TrayView& view,
                                                          TrayCallbacks callbacks) override {
        auto tray = std::make_shared<Tray>(Tray{view, std::move(callbacks)});
        trays.push_back(tray);
        return std::unique_ptr<TrayPublication>(std::make_unique<Publication>(*this, tray));
    }

    struct Decode {
        Result<Image> outcome;
        decoding::Decoded done;
        bool abandoned = false;
    };

    bool decode_later = false;
    std::vector<std::shared_ptr<Decode>> decodes;  // kept, until finish_decodes()
    // What the window's menu bar shows of the page; nullopt while it shows the shell's own.
    std::optional<MenuBarView> menu_bar;
    MenuChoice bar_choice;  // kept after the page's menus left the bar, as a late click would
    std::vector<Popup> popups;
    std::vector<std::shared_ptr<Tray>> trays;  // every icon ever published, in order
    bool desktop_shows_trays = true;

private:
    static Result<Image> decoded(const std::vector<std::uint8_t>& data) {
        const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        const auto x = text.find('x');
        if (!text.starts_with("image:") || x == std::string_view::npos ||
            std::from_chars(text.data() + 6, text.data() + x, width).ptr != text.data() + x ||
            std::from_chars(text.data() + x + 1, text.data() + text.size(), height).ptr !=
                text.data() + text.size()) {
            return Error{"the data is not an image this system reads"};
        }
        if (width > images::kMaxSide || height > images::kMaxSide ||
            std::size_t{width} * height > images::kMaxPixels) {
            return Error{"the image is too large"};
        }
        return Image{width, height,
                     std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0x7F)};
    }

    // Abandons its decode when it goes.
    class DecodeHandle : public decoding::Decoding {
    public:
        explicit DecodeHandle(std::shared_ptr<Decode> decode) : decode_(std::move(decode)) {}
        ~DecodeHandle() override {
            decode_->abandoned = true;
            decode_->done = nullptr;
        }

    private:
        std::shared_ptr<Decode> decode_;
    };

    class Bar : public MenuBarControl {
    public:
        explicit Bar(RecordingPresenter& owner) : owner_(owner) {}
        ~Bar() override { owner_.menu_bar.reset(); }
        void show(const MenuBarView& view) override { owner_.menu_bar = view; }

    private:
        RecordingPresenter& owner_;
    };

    class Publication : public TrayPublication {
    public:
        Publication(RecordingPresenter& owner, std::shared_ptr<Tray> tray)
            : owner_(owner), tray_(std::move(tray)) {}
        ~Publication() override { tray_->withdrawn = true; }
        void update(const TrayView& view) override { tray_->view = view; }
        bool shown() const override { return owner_.desktop_shows_trays; }

    private:
        RecordingPresenter& owner_;
        std::shared_ptr<Tray> tray_;
    };
};

}  // namespace keluna::shell::bridge
