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

#include "shell/bridge/presenter.hpp"
#include "shell/bridge/server.hpp"

namespace keluna::shell::bridge {

// Each engine request records its name and answers with its family's text.
#define FAKE_REQUEST(member, request, answer)                  \
    Result<nlohmann::json> member(const Arguments&) override { \
        calls.emplace_back(request);                           \
        return nlohmann::json(answer);                         \
    }
#define FAKE_WINDOW_REQUEST(action) FAKE_REQUEST(action, "windows." #action, "window answer")

// Answers every windows.* and webviews.* request, records its name in `calls`.
class RecordingEngine : public Engine {
public:
    FAKE_REQUEST(window_list, "windows.list", "window answer")
    FAKE_WINDOW_REQUEST(scale_factor)
    FAKE_WINDOW_REQUEST(inner_position)
    FAKE_WINDOW_REQUEST(outer_position)
    FAKE_WINDOW_REQUEST(inner_size)
    FAKE_WINDOW_REQUEST(outer_size)
    FAKE_WINDOW_REQUEST(title)
    FAKE_WINDOW_REQUEST(theme)
    FAKE_WINDOW_REQUEST(is_fullscreen)
    FAKE_WINDOW_REQUEST(is_minimised)
    FAKE_WINDOW_REQUEST(is_maximised)
    FAKE_WINDOW_REQUEST(is_focused)
    FAKE_WINDOW_REQUEST(is_decorated)
    FAKE_WINDOW_REQUEST(is_resizable)
    FAKE_WINDOW_REQUEST(is_maximisable)
    FAKE_WINDOW_REQUEST(is_minimisable)
    FAKE_WINDOW_REQUEST(is_closable)
    FAKE_WINDOW_REQUEST(is_visible)
    FAKE_WINDOW_REQUEST(is_enabled)
    FAKE_WINDOW_REQUEST(is_always_on_top)
    FAKE_WINDOW_REQUEST(current_monitor)
    FAKE_WINDOW_REQUEST(primary_monitor)
    FAKE_WINDOW_REQUEST(monitor_from_point)
    FAKE_WINDOW_REQUEST(available_monitors)
    FAKE_WINDOW_REQUEST(cursor_position)
    FAKE_WINDOW_REQUEST(activity_name)
    FAKE_WINDOW_REQUEST(scene_identifier)
    FAKE_WINDOW_REQUEST(toggle_maximise)
    FAKE_REQUEST(webview_list, "webviews.list", "webview answer")
    FAKE_REQUEST(webview_position, "webviews.position", "webview answer")
    FAKE_REQUEST(webview_size, "webviews.size", "webview answer")
    FAKE_REQUEST(toggle_devtools, "webviews.toggle_devtools", "webview answer")

    std::vector<std::string> calls;
};

#undef FAKE_WINDOW_REQUEST
#undef FAKE_REQUEST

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
