// What only the backend can do for a page's images, menus and tray icons: decode image data (in
// the image decoder, image_decoding.hpp), show a menu (as a pop-up or in the window's menu bar),
// publish a tray icon on the desktop.
//
// The page's resources (resources.hpp) are the truth; the backend shows snapshots of them
// (views) and hears the user's choices. What it shows for a page it holds through a handle
// that the page's resources own: the handle goes when the page releases the resource or its
// document goes, and then the backend withdraws what it showed (the shell's own menu bar comes
// back; the tray icon leaves the desktop).
//
// The callbacks the backend is given (a choice, an activation) may be called at any time
// while their handle lives, on the main thread; they may call the handle's show() or update()
// before they return, and they do nothing once the page's resources are gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/bridge/image.hpp"
#include "shell/bridge/image_decoding.hpp"
#include "shell/bridge/menus/types.hpp"
#include "shell/bridge/resource_id.hpp"
#include "shell/result.hpp"

namespace keluna::shell::bridge {

// In logical units: of the web view's content (a page's client coordinates at zoom 100%) for
// a pop-up, of the screen for a tray icon's activation.
struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

// One item of a menu as the backend shows it.
struct MenuEntryView {
    ResourceId item = 0;  // what a choice names
    menus::ItemKind kind = menus::ItemKind::normal;
    std::string text;  // shown as it is: no mnemonic marks
    bool enabled = true;
    bool checked = false;
    std::optional<menus::Accelerator> accelerator;  // shown, and pressed to choose the item
    std::shared_ptr<const Image> icon;              // none when null
    std::optional<menus::StandardRole> role;        // standard items: the shell's action to run
    std::vector<MenuEntryView> submenu;             // submenu items: its items

    bool operator==(const MenuEntryView&) const = default;
};

struct MenuView {
    ResourceId menu = 0;
    std::vector<MenuEntryView> items;

    bool operator==(const MenuView&) const = default;
};

// What the menu bar of the page's window shows.
struct MenuBarView {
    // The bar's menus: each submenu item of this menu is one menu of the bar (other items of
    // it stand directly in the bar). None: the shell's own menus.
    std::optional<MenuView> bar;
    // Items that the bar's Window menu adds after its own; the items of its Help menu.
    std::optional<MenuView> window_menu;
    std::optional<MenuView> help_menu;

    bool operator==(const MenuBarView&) const = default;
};

struct TrayView {
    std::string identifier;  // the page's name for it, unique among its tray icons
    std::string title;
    std::string tooltip;
    std::shared_ptr<const Image> icon;  // none when null
    bool template_icon = false;         // a monochrome shape, to be drawn in the panel's colour
    bool visible = true;                // when false, the desktop shows no item for it
    bool menu_on_left_click = true;     // the primary click opens the menu instead of activating
    std::optional<MenuView> menu;

    bool operator==(const TrayView&) const = default;
};

enum class Activation : std::uint8_t {
    primary,    // a click (the left button)
    secondary,  // a middle click
};

// The user chose the item of that number (a normal or check item of the view).
using MenuChoice = std::function<void(ResourceId item)>;

struct TrayCallbacks {
    std::function<void(Activation activation, Point at)> activated;
    MenuChoice chosen;
};

// The window's menu bar, while a page's menus show in it.
class MenuBarControl {
public:
    virtual ~MenuBarControl() = default;  // the shell's own menus come back
    virtual void show(const MenuBarView& view) = 0;
};

// A tray icon on the desktop.
class TrayPublication {
public:
    virtual ~TrayPublication() = default;  // the icon leaves the desktop
    virtual void update(const TrayView& view) = 0;
    // Whether a part of the desktop (a panel, a tray host) shows the icon now. False where the
    // desktop has none, until one appears.
    [[nodiscard]] virtual bool shown() const = 0;
};

// Serves the requests of one page, in the window that holds it.
class Presenter {
public:
    virtual ~Presenter() = default;

    // Decodes image data of the web's image formats (PNG, JPEG, GIF's first frame, BMP, ICO,
    // SVG at its own size) away from the shell, within the bounds of decoding::Limits and the
    // decoders' schedule. `done` hears the image, or why there is none (data of another format,
    // an image larger than images::kMaxSide either way or images::kMaxPixels in all, a decode out
    // of time or memory), once, perhaps before this returns; never once the handle has gone.
    virtual std::unique_ptr<decoding::Decoding> decode_image(std::vector<std::uint8_t> data,
                                                             decoding::Decoded done) = 0;

    // Pops `menu` up over the window's web view, at `at` or, without it, at the pointer.
    // Answers once it shows (a choice comes later, or never).
    virtual Status popup_menu(const MenuView& menu, std::optional<Point> at, MenuChoice chosen) = 0;

    // Takes the window's menu bar for the page's menus; show() says what it shows.
    virtual Result<std::unique_ptr<MenuBarControl>> take_menu_bar(MenuChoice chosen) = 0;

    // Publishes a tray icon as `view` says. It succeeds on a desktop with no place for tray
    // icons as well: the icon stays ready, and shows once such a place appears.
    virtual Result<std::unique_ptr<TrayPublication>> publish_tray(const TrayView& view,
                                                                  TrayCallbacks callbacks) = 0;
};

}  // namespace keluna::shell::bridge
