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
// byte is 0x7F, and refuses any other.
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

    Result<Image> decode_image(std::span<const std::uint8_t> data) override {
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

    // What the window's menu bar shows of the page; nullopt while it shows the shell's own.
    std::optional<MenuBarView> menu_bar;
    MenuChoice bar_choice;  // kept after the page's menus left the bar, as a late click would
    std::vector<Popup> popups;
    std::vector<std::shared_ptr<Tray>> trays;  // every icon ever published, in order
    bool desktop_shows_trays = true;

private:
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
