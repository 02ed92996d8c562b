#include "shell/gtk/bridge/presenter.hpp"

#include <unistd.h>

#include <string>

#include "shell/gtk/bridge/host.hpp"
#include "shell/gtk/features/page_menus.hpp"
#include "shell/gtk/menus/app_menu.hpp"
#include "shell/gtk/tray/status_notifier.hpp"
#include "shell/gtk/window.hpp"

namespace keluna::shell::gtk {

std::unique_ptr<bridge::decoding::Decoding> WindowPresenter::decode_image(
    std::vector<std::uint8_t> data, bridge::decoding::Decoded done) {
    return host_.decoder.decode(std::move(data), std::move(done));
}

Status WindowPresenter::popup_menu(const bridge::MenuView& menu, std::optional<bridge::Point> at,
                                   bridge::MenuChoice chosen) {
    return window_->page_menus().popup(menu, at, std::move(chosen));
}

Result<std::unique_ptr<bridge::MenuBarControl>> WindowPresenter::take_menu_bar(
    bridge::MenuChoice chosen) {
    return window_->page_menus().take_menu_bar(std::move(chosen));
}

Result<std::unique_ptr<bridge::TrayPublication>> WindowPresenter::publish_tray(
    const bridge::TrayView& view, bridge::TrayCallbacks callbacks) {
    tray::ItemSetup setup{
        // The form of name that panels and watchers expect of an item's own name.
        "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" +
            std::to_string(host_.next_tray++),
        host_.settings.identifier,
        // The shell's own items of the icon's menu act on the window of the page that made it.
        [window = std::weak_ptr<ShellWindow>(window_)](bridge::menus::StandardRole role) {
            if (auto live = window.lock()) {
                run_standard_action(GTK_WIDGET(live->gtk_window()), role);
            }
        }};
    // The person clicked the application's own icon: the window comes, before the page hears
    // of it. A choice from the icon's menu that sends the window to a page brings it too.
    std::weak_ptr<ShellWindow> window = window_;
    callbacks.activated = [window, activated = std::move(callbacks.activated)](
                              bridge::Activation activation, bridge::Point at) {
        if (auto live = window.lock()) {
            live->present();
        }
        activated(activation, at);
    };
    callbacks.chosen = [window, chosen = std::move(callbacks.chosen)](bridge::ResourceId item) {
        if (auto live = window.lock()) {
            live->present_on_next_load();
        }
        chosen(item);
    };
    return std::unique_ptr<bridge::TrayPublication>(
        std::make_unique<tray::StatusNotifierItem>(view, std::move(callbacks), std::move(setup)));
}

}  // namespace keluna::shell::gtk
