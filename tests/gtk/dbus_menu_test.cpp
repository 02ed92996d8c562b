// A tray icon's menu as the desktop's panel reads it (DBusMenu's GetLayout), and which entry a
// panel's click names.
#include <gtest/gtest.h>

#include <limits>

#include "shell/gtk/tray/dbus_menu.hpp"

namespace keluna::shell::gtk::tray {
namespace {

using bridge::MenuEntryView;
using bridge::MenuView;
using bridge::menus::ItemKind;

// The value as GLib prints it, with the types it cannot infer from its context.
std::string printed(GVariant* value) {
    if (value == nullptr) {
        return "null";
    }
    g_variant_ref_sink(value);
    gchar* text = g_variant_print(value, FALSE);
    std::string out(text);
    g_free(text);
    g_variant_unref(value);
    return out;
}

MenuEntryView entry(bridge::ResourceId item, ItemKind kind, std::string text) {
    MenuEntryView out;
    out.item = item;
    out.kind = kind;
    out.text = std::move(text);
    return out;
}

MenuView sample() {
    MenuEntryView upcoming = entry(2, ItemKind::normal, "Upcoming_bookings");
    upcoming.accelerator = bridge::menus::parse_accelerator("Primary+Shift+U").value();
    MenuEntryView quiet = entry(3, ItemKind::check, "Quiet");
    quiet.checked = true;
    MenuEntryView recent = entry(5, ItemKind::submenu, "Recent");
    recent.submenu = {entry(6, ItemKind::normal, "Booking 42")};
    MenuEntryView closed = entry(7, ItemKind::normal, "Closed");
    closed.enabled = false;
    MenuEntryView reload = entry(8, ItemKind::standard, "Reload");
    reload.role = bridge::menus::StandardRole::reload;
    // A number past DBusMenu's 32 bits has no entry.
    MenuEntryView unnumbered = entry(std::uint64_t{1} << 40, ItemKind::normal, "Far");
    return MenuView{
        1,
        {upcoming, quiet, entry(4, ItemKind::separator, ""), recent, closed, reload, unnumbered}};
}

TEST(DbusMenu, LayoutOfEveryKindOfItem) {
    EXPECT_EQ(printed(menu_layout(sample(), 0, -1, {})),
              "(0, {'children-display': <'submenu'>}, ["
              "<(2, {'label': <'Upcoming__bookings'>, 'enabled': <true>, "
              "'shortcut': <[['Control', 'Shift', 'u']]>}, @av [])>, "
              "<(3, {'label': <'Quiet'>, 'enabled': <true>, 'toggle-type': <'checkmark'>, "
              "'toggle-state': <1>}, @av [])>, "
              "<(4, {'type': <'separator'>}, @av [])>, "
              "<(5, {'label': <'Recent'>, 'enabled': <true>, 'children-display': <'submenu'>}, "
              "[<(6, {'label': <'Booking 42'>, 'enabled': <true>}, @av [])>])>, "
              "<(7, {'label': <'Closed'>, 'enabled': <false>}, @av [])>, "
              "<(8, {'label': <'Reload'>, 'enabled': <true>}, @av [])>])");
}

TEST(DbusMenu, LayoutFromAnEntryToADepthWithSomeProperties) {
    struct Case {
        std::int32_t parent;
        std::int32_t depth;
        std::vector<std::string> properties;
        std::string layout;
    };
    const Case cases[] = {
        {5,
         -1,
         {"label"},
         "(5, {'label': <'Recent'>}, [<(6, {'label': <'Booking 42'>}, @av [])>])"},
        {5, 0, {"label"}, "(5, {'label': <'Recent'>}, [])"},
        {0,
         1,
         {"toggle-state"},
         "(0, {}, [<(2, @a{sv} {}, @av [])>, <(3, {'toggle-state': <1>}, @av [])>, "
         "<(4, @a{sv} {}, @av [])>, <(5, @a{sv} {}, @av [])>, <(7, @a{sv} {}, @av [])>, "
         "<(8, @a{sv} {}, @av [])>])"},
        {9, -1, {}, "null"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printed(menu_layout(sample(), c.parent, c.depth, c.properties)), c.layout)
            << c.parent;
    }
    EXPECT_EQ(printed(menu_layout(std::nullopt, 0, -1, {})),
              "(0, {'children-display': <'submenu'>}, [])");
}

TEST(DbusMenu, ClicksNameTheirEntry) {
    const auto menu = std::optional<MenuView>(sample());
    EXPECT_EQ(find_entry(menu, 6)->text, "Booking 42");
    EXPECT_EQ(find_entry(menu, 8)->role, bridge::menus::StandardRole::reload);
    EXPECT_EQ(find_entry(menu, 0), nullptr);
    EXPECT_EQ(find_entry(menu, 99), nullptr);
    EXPECT_EQ(find_entry(menu, -1), nullptr);
    EXPECT_EQ(find_entry(std::nullopt, 2), nullptr);
}

}  // namespace
}  // namespace keluna::shell::gtk::tray
