// A tray icon's menu as the desktop's panel reads it (DBusMenu's GetLayout), and which entry a
// panel's click names.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <limits>
#include <memory>
#include <set>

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

// Tray menus show no shortcuts: the panel's menu is not the window, and no key pressed there
// chooses an item.
TEST(DbusMenu, LayoutOfEveryKindOfItem) {
    EXPECT_EQ(printed(menu_layout(sample(), 0, -1, {})),
              "(0, {'children-display': <'submenu'>}, ["
              "<(2, {'label': <'Upcoming__bookings'>, 'enabled': <true>}, @av [])>, "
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

// A page's image may be 1024 × 1024 and the icon of every item: each entry carries the image's
// one small PNG, the same bytes for all, and an answer holds each entry once.
TEST(DbusMenu, AnswersAreBoundedByTheMenu) {
    auto image = std::make_shared<const bridge::Image>(
        bridge::Image{1024, 1024, std::vector<std::uint8_t>(1024 * 1024 * 4, 0x80)});
    MenuView menu{1, {}};
    for (bridge::ResourceId id = 2; id < 2 + 127; ++id) {
        MenuEntryView item = entry(id, ItemKind::normal, "Booking " + std::to_string(id));
        item.icon = image;
        menu.items.push_back(item);
    }
    PanelMenu panel(menu);
    ASSERT_EQ(panel.size(), 127u);

    GVariant* layout = g_variant_ref_sink(panel.layout(0, -1, {}));
    EXPECT_LT(g_variant_get_size(layout), std::size_t{127} * 2 * 1024);
    // Every entry's icon is the one PNG, of at most 32 pixels each way.
    std::set<const void*> icons;
    GVariantIter children;
    g_variant_iter_init(&children, g_variant_get_child_value(layout, 2));
    GVariant* child = nullptr;
    while (g_variant_iter_next(&children, "v", &child)) {
        GVariant* properties = g_variant_get_child_value(child, 1);
        GVariant* png = g_variant_lookup_value(properties, "icon-data", G_VARIANT_TYPE_BYTESTRING);
        ASSERT_NE(png, nullptr);
        icons.insert(g_variant_get_data(png));
        if (icons.size() == 1) {
            GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
            ASSERT_TRUE(gdk_pixbuf_loader_write(loader,
                                                static_cast<const guchar*>(g_variant_get_data(png)),
                                                g_variant_get_size(png), nullptr));
            ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
            GdkPixbuf* shrunk = gdk_pixbuf_loader_get_pixbuf(loader);
            EXPECT_EQ(gdk_pixbuf_get_width(shrunk), 32);
            EXPECT_EQ(gdk_pixbuf_get_height(shrunk), 32);
            g_object_unref(loader);
        }
        g_variant_unref(png);
        g_variant_unref(properties);
        g_variant_unref(child);
    }
    EXPECT_EQ(icons.size(), 1u);
    g_variant_unref(layout);

    // An entry named again and again is answered once; numbers of no entry are left out; a
    // request that names more entries than the menu has is refused.
    const std::vector<std::int32_t> same(25, 2);
    EXPECT_EQ(printed(panel.group_properties(same, {"label"}).value()),
              "[(2, {'label': <'Booking 2'>})]");
    EXPECT_EQ(
        printed(panel.group_properties(std::vector<std::int32_t>{3, 999, 3}, {"label"}).value()),
        "[(3, {'label': <'Booking 3'>})]");
    // A panel opening the menu names the root with every entry (libdbusmenu does): all of
    // them are answered, the root with what it has.
    std::vector<std::int32_t> root_and_all{0};
    for (std::int32_t id = 2; id < 2 + 127; ++id) {
        root_and_all.push_back(id);
    }
    GVariant* opened = g_variant_ref_sink(panel.group_properties(root_and_all, {"label"}).value());
    EXPECT_EQ(g_variant_n_children(opened), 128u);
    GVariant* first = g_variant_get_child_value(opened, 0);
    EXPECT_EQ(printed(first), "(0, {})");
    g_variant_unref(first);
    g_variant_unref(opened);
    const std::vector<std::int32_t> many(1000000, 2);
    const auto refused = panel.group_properties(many, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "the request names 1000000 entries of a menu of 127");
    GVariant* all = g_variant_ref_sink(panel.group_properties({}, {"enabled"}).value());
    EXPECT_EQ(g_variant_n_children(all), 127u);
    g_variant_unref(all);
    // Names of properties the menu has not are no work either.
    const std::vector<std::string> names(100000, "no-such-property");
    EXPECT_EQ(printed(panel.group_properties(std::vector<std::int32_t>{2}, names).value()),
              "[(2, {})]");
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
