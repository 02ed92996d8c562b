#include "shell/gtk/features/page_menus.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/menus/app_menu.hpp"
#include "shell/gtk/menus/menu_text.hpp"
#include "shell/gtk/menus/page_menu_model.hpp"
#include "shell/gtk/window_parts.hpp"

namespace keluna::shell::gtk {
namespace {

using bridge::MenuBarView;
using bridge::MenuEntryView;
using bridge::menus::ItemKind;

constexpr const char* kBarActions = "page-bar";
constexpr const char* kPopupActions = "page-popup";

// The items of the menu bar's three parts, in the bar's order; null for a part not shown.
std::array<const MenuEntries*, 3> parts_of(const MenuBarView& view) {
    auto items = [](const std::optional<bridge::MenuView>& menu) {
        return menu ? &menu->items : nullptr;
    };
    return {items(view.bar), items(view.window_menu), items(view.help_menu)};
}

bool same_shape(const MenuBarView& a, const MenuBarView& b) {
    const auto before = parts_of(a);
    const auto after = parts_of(b);
    for (std::size_t i = 0; i < before.size(); ++i) {
        if ((before[i] == nullptr) != (after[i] == nullptr) ||
            (before[i] != nullptr && !gtk::same_shape(*before[i], *after[i]))) {
            return false;
        }
    }
    return true;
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
        if (shown && same_shape(*shown, view)) {
            for (const MenuEntries* part : parts_of(view)) {
                if (part != nullptr) {
                    actions->update(*part);
                }
            }
            shown = view;
            return;
        }
        actions->clear();
        GObjectPtr<GMenuModel> model = build(view);
        gtk_popover_menu_bar_set_menu_model(menu_bar, model.get());
        bind_keys(view);
        shown = view;
    }

    GObjectPtr<GMenuModel> build(const MenuBarView& view) {
        if (view.bar) {
            // GTK's menu bar holds menus only: each submenu item is one menu of the bar, and
            // what else the page's menu holds has no place in it.
            GObjectPtr<GMenu> top = adopt_object(g_menu_new());
            for (const MenuEntryView& entry : view.bar->items) {
                if (entry.kind != ItemKind::submenu) {
                    continue;
                }
                GObjectPtr<GMenuModel> menu =
                    actions->model(entry.enabled ? entry.submenu : MenuEntries{});
                const std::string label = label_text(entry.text);
                g_menu_append_submenu(top.get(), label.c_str(), menu.get());
            }
            return GObjectPtr<GMenuModel>(G_MENU_MODEL(top.release()));
        }
        if (!view.window_menu && !view.help_menu) {
            return GObjectPtr<GMenuModel>(G_MENU_MODEL(g_object_ref(shell_menus.get())));
        }
        GObjectPtr<GMenuModel> window_items =
            view.window_menu ? actions->model(view.window_menu->items) : nullptr;
        GObjectPtr<GMenuModel> help_items =
            view.help_menu ? actions->model(view.help_menu->items) : nullptr;
        return build_menu_model(settings, {window_items.get(), help_items.get()});
    }

    // The page's own keys work while its menus show: before the page hears them, as the
    // shell's own keys do.
    void bind_keys(const MenuBarView& view) {
        unbind_keys();
        GtkEventController* controller = gtk_shortcut_controller_new();
        gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
        bool any = false;
        for (const MenuEntries* part : parts_of(view)) {
            if (part == nullptr) {
                continue;
            }
            for (const auto& [accelerator, action] : actions->shortcuts(*part)) {
                GtkShortcutTrigger* trigger =
                    gtk_shortcut_trigger_parse_string(accelerator.c_str());
                if (trigger == nullptr) {
                    continue;
                }
                gtk_shortcut_controller_add_shortcut(
                    GTK_SHORTCUT_CONTROLLER(controller),
                    gtk_shortcut_new(trigger, gtk_named_action_new(action.c_str())));
                any = true;
            }
        }
        if (!any) {
            g_object_unref(controller);
            return;
        }
        keys = ref_object(controller);
        gtk_widget_add_controller(GTK_WIDGET(window), controller);
    }

    void unbind_keys() {
        if (keys && gtk_event_controller_get_widget(keys.get()) == GTK_WIDGET(window)) {
            gtk_widget_remove_controller(GTK_WIDGET(window), keys.get());
        }
        keys.reset();
    }

    void give_back() {
        if (!actions) {
            return;
        }
        gtk_popover_menu_bar_set_menu_model(menu_bar, shell_menus.get());
        gtk_widget_insert_action_group(GTK_WIDGET(window), kBarActions, nullptr);
        unbind_keys();
        actions.reset();
        shown.reset();
    }

    GtkWindow* window;            // the window's, which outlives its features
    GtkPopoverMenuBar* menu_bar;  // likewise
    const Settings& settings;
    GObjectPtr<GMenuModel> shell_menus;      // what the bar shows of its own
    std::optional<PageMenuActions> actions;  // while a page has the bar
    std::optional<MenuBarView> shown;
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
    explicit Popup(bridge::MenuChoice chosen) : actions(kPopupActions, std::move(chosen)) {}
    ~Popup() {
        if (popover) {
            gtk_popover_popdown(GTK_POPOVER(popover.get()));
            gtk_widget_unparent(popover.get());
        }
    }
    Popup(const Popup&) = delete;
    Popup& operator=(const Popup&) = delete;

    PageMenuActions actions;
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
    GObjectPtr<GMenuModel> model = popup->actions.model(menu.items);
    popup->popover = ref_object(gtk_popover_menu_new_from_model(model.get()));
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
