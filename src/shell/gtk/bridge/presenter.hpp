// What the window does for a page's images, menus and tray icons, for one bridge request from
// its page: decoding in the image decoder (images/decoder), the window's pop-ups and menu bar
// (features/page_menus), and tray icons on the session bus (tray/).
#pragma once

#include <memory>

#include "shell/bridge/presenter.hpp"

namespace keluna::shell::gtk {

struct BridgeHost;
class ShellWindow;

class WindowPresenter final : public bridge::Presenter {
public:
    WindowPresenter(BridgeHost& host, std::shared_ptr<ShellWindow> window)
        : host_(host), window_(std::move(window)) {}

    std::unique_ptr<bridge::decoding::Decoding> decode_image(
        std::vector<std::uint8_t> data, bridge::decoding::Decoded done) override;
    Status popup_menu(const bridge::MenuView& menu, std::optional<bridge::Point> at,
                      bridge::MenuChoice chosen) override;
    Result<std::unique_ptr<bridge::MenuBarControl>> take_menu_bar(
        bridge::MenuChoice chosen) override;
    Result<std::unique_ptr<bridge::TrayPublication>> publish_tray(
        const bridge::TrayView& view, bridge::TrayCallbacks callbacks) override;

private:
    BridgeHost& host_;
    std::shared_ptr<ShellWindow> window_;
};

}  // namespace keluna::shell::gtk
