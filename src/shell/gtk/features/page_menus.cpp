#include "shell/gtk/features/page_menus.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/bridge/menus/bar.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/images/menu_icons.hpp"
#include "shell/gtk/menus/app_menu.hpp"
#include "shell/gtk/menus/menu_text.hpp"
#include "shell/gtk/menus/page_menu_model.hpp"
#include "shell/gtk/window_parts.hpp"

namespace keluna::shell::gtk {
namespace {

using bridge::MenuBarView;
using bridge::MenuEntryView;
using bridge::menus::StandardRole;

constexpr const char* kBarActions = "page-bar";
constexpr const char* kPopupActions = "page-popup";

// How the bar is made up while a page's menus show: its own bar (with the shell's menu of the
// person's items it leaves out of reach, and its submenu items that are menus of the bar), or
// the shell's menus with the page's Window and Help items. While the layout stays, the bar
// changes in place.
struct Layout {
    enum class Kind : std::uint8_t { shell, page_bar, additions };
    Kind kind = Kind::shell;
    std::vector<StandardRole> kept;
    std::vector<bridge::ResourceId> menus;
    bool window_items = false;
    bool help_items = false;

    bool operator==(const Layout&) const = default;
};

Layout layout_of(const MenuBarView& view) {
    Layout layout;
    if (view.bar) {
        layout.kind = Layout::Kind::page_bar;
        layout.kept = bridge::menus::unreachable_kept_items(*view.bar);
        for (const MenuEntryView& entry : view.bar->items) {
            if (bridge::menus::is_bar_menu(entry)) {
                layout.menus.push_back(entry.item);
            }
        }
    } else if (view.window_menu || view.help_menu) {
        layout.kind = Layout::Kind::additions;
        layout.window_items = view.window_menu.has_value();
        layout.help_items = view.help_menu.has_value();
    }
    return layout;
}

// The page's menus that the bar shows: what its items' actions and keys are made for.
std::vector<const MenuEntries*> shown_menus(const MenuBarView& view) {
    std::vector<const MenuEntries*> menus;
    if (view.bar) {
        for (const MenuEntryView& entry : view.bar->items) {
            if (bridge::menus::is_bar_menu(entry)) {
                menus.push_back(&entry.submenu);
            }
        }
        return menus;
    }
    for (const auto* part : {&view.window_menu, &view.help_menu}) {
        if (*part) {
            menus.push_back(&(*part)->items);
        }
    }
    return menus;
}

// Where the pointer is over `widget`, in its coordinates; none where it is not over the
// widget's window or the system does not say.
std::optional<graphene_point_t> pointer_over(GtkWidget* widget) {
    GtkNative* native = gtk_widget_get_native(widget);
    GdkSurface* surface = native != nullptr ? gtk_native_get_surface(native) : nullptr;
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    double x = 0;
    double y = 0;
    if (surface == nullptr || pointer == nullptr ||
        !gdk_surface_get_device_position(surface, pointer, &x, &y, nullptr)) {
        return std::nullopt;
    }
    double dx = 0;
    double dy = 0;
    gtk_native_get_surface_transform(native, &dx, &dy);
    const graphene_point_t in_native =
        GRAPHENE_POINT_INIT(static_cast<float>(x - dx), static_cast<float>(y - dy));
    graphene_point_t out;
    if (!gtk_widget_compute_point(GTK_WIDGET(native), widget, &in_native, &out)) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

// The window's menu bar while a page's menus show in it.
struct PageMenus::Bar {
    Bar(WindowParts& parts)
        : window(parts.window),
          menu_bar(parts.menu_bar),
          settings(parts.settings),
          shell_menus(ref_object(gtk_popover_menu_bar_get_menu_model(parts.menu_bar))) {}
    ~Bar() { give_back(); }
    Bar(const Bar&) = delete;
    Bar& operator=(const Bar&) = delete;

    void take(bridge::MenuChoice chosen) {
        actions.emplace(kBarActions, std::move(chosen));
        gtk_widget_insert_action_group(GTK_WIDGET(window), kBarActions, actions->group());
    }

    void show(const MenuBarView& view) {
        if (!actions) {
            return;
        }
        // The actions first: GTK's menus take an item's kind (a check item) from its action as
        // they show the item.
        const auto menus = shown_menus(view);
        actions->show(menus);
        Layout layout = layout_of(view);
        if (!shown || layout != *shown) {
            make(view, layout);
            shown = std::move(layout);
        } else {
            change(view);
        }
        bind_keys(actions->shortcuts(menus));
    }

    // The bar made for its layout.
    void make(const MenuBarView& view, const Layout& layout) {
        page_menus.clear();
        window_items.reset();
        help_items.reset();
        top.reset();
        if (layout.kind == Layout::Kind::shell) {
            gtk_popover_menu_bar_set_menu_model(menu_bar, shell_menus.get());
            return;
        }
        if (layout.kind == Layout::Kind::additions) {
            if (view.window_menu) {
                window_items = std::make_unique<PageMenuModel>(*actions, icons);
                window_items->show(view.window_menu->items);
            }
            if (view.help_menu) {
                help_items = std::make_unique<PageMenuModel>(*actions, icons);
                help_items->show(view.help_menu->items);
            }
            GObjectPtr<GMenuModel> model =
                build_menu_model(settings, {window_items ? window_items->model() : nullptr,
                                            help_items ? help_items->model() : nullptr});
            gtk_popover_menu_bar_set_menu_model(menu_bar, model.get());
            return;
        }
        // GTK's menu bar holds menus only: each submenu item is one menu of the bar, and what
        // else the page's menu holds has no place in it. The person's own items that the page's
        // menus leave out come first, in a menu of the shell's.
        top = adopt_object(g_menu_new());
        if (!layout.kept.empty()) {
            GObjectPtr<GMenuModel> kept = kept_items_menu(layout.kept, settings.product_name);
            g_menu_append_submenu(top.get(), label_text(settings.product_name).c_str(), kept.get());
        }
        kept_menus = layout.kept.empty() ? 0 : 1;
        for (const MenuEntryView& entry : view.bar->items) {
            if (!bridge::menus::is_bar_menu(entry)) {
                continue;
            }
            auto model = std::make_unique<PageMenuModel>(*actions, icons);
            model->show(entry.submenu);
            g_menu_append_submenu(top.get(), label_text(entry.text).c_str(), model->model());
            page_menus.push_back({entry.text, std::move(model)});
        }
        gtk_popover_menu_bar_set_menu_model(menu_bar, G_MENU_MODEL(top.get()));
    }

    // The bar of the same layout brought up to date, each menu in place.
    void change(const MenuBarView& view) {
        if (window_items && view.window_menu) {
            window_items->show(view.window_menu->items);
        }
        if (help_items && view.help_menu) {
            help_items->show(view.help_menu->items);
        }
        if (!view.bar || !top) {
            return;
        }
        std::size_t i = 0;
        for (const MenuEntryView& entry : view.bar->items) {
            if (!bridge::menus::is_bar_menu(entry) || i >= page_menus.size()) {
                continue;
            }
            BarMenu& menu = page_menus[i];
            menu.model->show(entry.submenu);
            if (entry.text != menu.text) {
                const int position = static_cast<int>(kept_menus + i);
                g_menu_remove(top.get(), position);
                GObjectPtr<GMenuItem> item = adopt_object(
                    g_menu_item_new_submenu(label_text(entry.text).c_str(), menu.model->model()));
                g_menu_insert_item(top.get(), position, item.get());
                menu.text = entry.text;
            }
            ++i;
        }
    }

    // The page's own keys work while its menus show: before the page hears them, as the
    // shell's own keys do.
    void bind_keys(std::vector<std::pair<std::string, std::string>> shortcuts) {
        if (shortcuts == bound) {
            return;
        }
        unbind_keys();
        bound = std::move(shortcuts);
        if (bound.empty()) {
            return;
        }
        GtkEventController* controller = gtk_shortcut_controller_new();
        gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
        for (const auto& [accelerator, action] : bound) {
            GtkShortcutTrigger* trigger = gtk_shortcut_trigger_parse_string(accelerator.c_str());
            if (trigger == nullptr) {
                continue;
            }
            gtk_shortcut_controller_add_shortcut(
                GTK_SHORTCUT_CONTROLLER(controller),
                gtk_shortcut_new(trigger, gtk_named_action_new(action.c_str())));
        }
        keys = ref_object(controller);
        gtk_widget_add_controller(GTK_WIDGET(window), controller);
    }

    void unbind_keys() {
        if (keys && gtk_event_controller_get_widget(keys.get()) == GTK_WIDGET(window)) {
            gtk_widget_remove_controller(GTK_WIDGET(window), keys.get());
        }
        keys.reset();
        bound.clear();
    }

    void give_back() {
        if (!actions) {
            return;
        }
        gtk_popover_menu_bar_set_menu_model(menu_bar, shell_menus.get());
        gtk_widget_insert_action_group(GTK_WIDGET(window), kBarActions, nullptr);
        unbind_keys();
        page_menus.clear();
        window_items.reset();
        help_items.reset();
        top.reset();
        actions.reset();
        icons.clear();
        shown.reset();
    }

    struct BarMenu {
        std::string text;
        std::unique_ptr<PageMenuModel> model;
    };

    GtkWindow* window;            // the window's, which outlives its features
    GtkPopoverMenuBar* menu_bar;  // likewise
    const Settings& settings;
    GObjectPtr<GMenuModel> shell_menus;  // what the bar shows of its own
    MenuIcons icons;
    std::optional<PageMenuActions> actions;  // while a page has the bar
    std::optional<Layout> shown;
    // What the bar shows of the page's: its own bar's menus after `kept_menus` of the shell's,
    // or the Window and Help menus' items.
    GObjectPtr<GMenu> top;
    std::size_t kept_menus = 0;
    std::vector<BarMenu> page_menus;
    std::unique_ptr<PageMenuModel> window_items;
    std::unique_ptr<PageMenuModel> help_items;
    std::vector<std::pair<std::string, std::string>> bound;
    GObjectPtr<GtkEventController> keys;
};

class PageMenus::Control final : public bridge::MenuBarControl {
public:
    explicit Control(std::weak_ptr<Bar> bar) : bar_(std::move(bar)) {}
    ~Control() override {
        if (auto bar = bar_.lock()) {
            bar->give_back();
        }
    }
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    void show(const MenuBarView& view) override {
        if (auto bar = bar_.lock()) {
            bar->show(view);
        }
    }

private:
    std::weak_ptr<Bar> bar_;  // gone with the window's features
};

struct PageMenus::Popup {
    explicit Popup(bridge::MenuChoice chosen)
        : actions(kPopupActions, std::move(chosen)), model(actions, icons) {}
    ~Popup() {
        if (popover) {
            gtk_popover_popdown(GTK_POPOVER(popover.get()));
            gtk_widget_unparent(popover.get());
        }
    }
    Popup(const Popup&) = delete;
    Popup& operator=(const Popup&) = delete;

    MenuIcons icons;
    PageMenuActions actions;
    PageMenuModel model;
    GObjectPtr<GtkWidget> popover;
};

PageMenus::PageMenus(WindowParts& parts) : parts_(parts) {}

PageMenus::~PageMenus() {
    close_popup();
}

Status PageMenus::popup(const bridge::MenuView& menu, std::optional<bridge::Point> at,
                        bridge::MenuChoice chosen) {
    GtkWidget* view = GTK_WIDGET(parts_.view);
    if (!gtk_widget_get_mapped(view)) {
        return Error{"the window is not shown, so no menu can pop up over it"};
    }
    close_popup();
    auto popup = std::make_unique<Popup>(std::move(chosen));
    popup->actions.show({&menu.items});
    popup->model.show(menu.items);
    popup->popover = ref_object(gtk_popover_menu_new_from_model(popup->model.model()));
    GtkPopover* popover = GTK_POPOVER(popup->popover.get());
    gtk_widget_insert_action_group(GTK_WIDGET(popover), kPopupActions, popup->actions.group());
    gtk_widget_set_parent(GTK_WIDGET(popover), view);
    gtk_popover_set_has_arrow(popover, FALSE);
    gtk_popover_set_position(popover, GTK_POS_BOTTOM);
    gtk_widget_set_halign(GTK_WIDGET(popover), GTK_ALIGN_START);

    // The page's client coordinates are CSS pixels, which the page's zoom enlarges.
    const double width = std::max(1, gtk_widget_get_width(view));
    const double height = std::max(1, gtk_widget_get_height(view));
    double x = width / 2;
    double y = height / 2;
    if (at) {
        const double zoom = webkit_web_view_get_zoom_level(parts_.view);
        x = at->x * zoom;
        y = at->y * zoom;
    } else if (const auto pointer = pointer_over(view)) {
        x = pointer->x;
        y = pointer->y;
    }
    const GdkRectangle point{static_cast<int>(std::clamp(x, 0.0, width - 1)),
                             static_cast<int>(std::clamp(y, 0.0, height - 1)), 1, 1};
    gtk_popover_set_pointing_to(popover, &point);
    gtk_popover_popup(popover);
    popup_ = std::move(popup);
    return {};
}

Result<std::unique_ptr<bridge::MenuBarControl>> PageMenus::take_menu_bar(
    bridge::MenuChoice chosen) {
    if (parts_.menu_bar == nullptr) {
        return Error{"the window has no menu bar"};
    }
    if (!bar_) {
        bar_ = std::make_shared<Bar>(parts_);
    }
    if (bar_->actions) {
        return Error{"the window's menu bar shows a page's menus already"};
    }
    bar_->take(std::move(chosen));
    return std::unique_ptr<bridge::MenuBarControl>(std::make_unique<Control>(bar_));
}

void PageMenus::close_popup() {
    popup_.reset();
}

}  // namespace keluna::shell::gtk
