// The tray family served without a display, and what goes when the page's document goes: the
// recording presenter stands for the desktop.
#include "bridge_fixture.hpp"
#include "shell/bridge/shell_events.hpp"

namespace keluna::shell::bridge {
namespace {

class BridgeTray : public BridgeFixture {
protected:
    // Four values a pixel, so side 2 sends 16 of them. The round brackets of the vector matter:
    // with braces it would hold just two numbers, the count and the 9. The answer's "id" is what
    // tray and menu requests take.
    Json image(int side) {
        return value(
            "images.from_rgba",
            {{"width", side}, {"height", side}, {"rgba", std::vector<int>(side * side * 4, 9)}});
    }
    // Looks the record up on each call, so a call after a request sees what that request changed.
    // With no icon at that position, at() throws instead of reading past the end.
    const TrayView& published(std::size_t i = 0) { return presenter_.trays.at(i)->view; }
};

TEST_F(BridgeTray, CreatePublishesAndAnswers) {
    const Json icon = image(2);
    const Json menu = value("menus.create", {{"items", {{{"text", "Upcoming"}}}}});
    const Json made = value("tray.create", {{"identifier", "bookings"},
                                            {"icon", icon["id"]},
                                            {"menu", menu["id"]},
                                            {"title", "KELUNA"},
                                            {"tooltip", "2 bookings today\nnext at 9:00"},
                                            {"menu_on_left_click", false},
                                            {"temp_dir_path", "/tmp/keluna"}});
    // The icon comes back as its size and not as its number, while the menu comes back as its
    // number. "visible" is the page's own setting and "shown" a separate answer, so the two can
    // differ.
    const Json expected = {{"id", made["id"]},
                           {"identifier", "bookings"},
                           {"title", "KELUNA"},
                           {"tooltip", "2 bookings today\nnext at 9:00"},
                           {"icon", {{"width", 2}, {"height", 2}}},
                           {"template", false},
                           {"menu", menu["id"]},
                           {"visible", true},
                           {"menu_on_left_click", false},
                           {"temp_dir_path", "/tmp/keluna"},
                           {"shown", true}};
    EXPECT_EQ(made, expected);
    EXPECT_EQ(value("tray.get", {{"tray", made["id"]}}), expected);
    EXPECT_EQ(value("tray.get", {{"tray", "bookings"}}), expected);
    // Asking for an unknown icon answers null, whereas the requests that change or remove one are
    // refused.
    EXPECT_EQ(value("tray.get", {{"tray", "other"}}), nullptr);

    ASSERT_EQ(presenter_.trays.size(), 1u);
    EXPECT_EQ(published().identifier, "bookings");
    // The page names its image and menu by number; the view carries what the page's resources hold
    // under those numbers.
    EXPECT_EQ(published().icon, resources_.image(icon["id"]));
    EXPECT_EQ(published().menu, resources_.menus().view(menu["id"]));
    EXPECT_FALSE(published().menu_on_left_click);

    // Where the desktop has no place for tray icons, the icon is there but not shown.
    presenter_.desktop_shows_trays = false;
    // The same icon answered true before the flag changed, so "shown" is worked out for each
    // answer and not kept from the creation.
    EXPECT_EQ(value("tray.get", {{"tray", "bookings"}})["shown"], false);
    // Without an identifier, it gets one; the defaults are a visible icon that opens its menu.
    const Json plain = value("tray.create");
    // The default is built from the icon's own number, so an icon numbered 7 would be called
    // "tray-7".
    EXPECT_EQ(plain["identifier"], "tray-" + plain["id"].dump());
    EXPECT_EQ(plain["visible"], true);
    EXPECT_EQ(plain["menu_on_left_click"], true);
    EXPECT_EQ(plain["temp_dir_path"], nullptr);
}

TEST_F(BridgeTray, ArgumentsAndBounds) {
    // Makes the first case a duplicate, and gives the later cases an icon that exists, so that
    // they fail on the argument under test and not for want of an icon.
    value("tray.create", {{"identifier", "bookings"}});
    struct Case {
        std::string_view name;
        Json args;
        std::string refusal;  // after `request "<name>" failed: `
    };
    // Shared by three cases that break the rule in different ways: no characters, a space, and 65
    // letters, one more than allowed.
    const std::string identifier_text =
        R"(argument "identifier" must be 1 to 64 ASCII letters, digits, "-" and "_")";
    // The title of 257 characters is one past its limit. A line feed is refused in a title but
    // allowed in a tooltip, so the tooltip case uses a tab. The path is built with its length of 8
    // because a plain literal would end at the NUL and arrive as "/tmp/a". In the refusals an
    // unknown icon appears as the page named it, in quotes for an identifier and bare for a
    // number.
    const Case cases[] = {
        {"tray.create",
         {{"identifier", "bookings"}},
         R"(the page has a tray icon "bookings" already)"},
        {"tray.create", {{"identifier", ""}}, identifier_text},
        {"tray.create", {{"identifier", "my tray"}}, identifier_text},
        {"tray.create", {{"identifier", std::string(65, 'a')}}, identifier_text},
        {"tray.create",
         {{"title", std::string(257, 't')}},
         R"(argument "title" must be text of at most 256 characters)"},
        {"tray.create",
         {{"title", "two\nlines"}},
         R"(argument "title" must be text without control characters)"},
        {"tray.create",
         {{"tooltip", "tab\there"}},
         R"(argument "tooltip" must be text without control characters but line feeds)"},
        {"tray.create", {{"menu", 999}}, "this page holds no menu 999"},
        {"tray.create", {{"icon", 999}}, "this page holds no image 999"},
        {"tray.create",
         {{"temp_dir_path", std::string("/tmp/a\0b", 8)}},
         R"(argument "temp_dir_path" must be a path of at most 4096 bytes, without NUL)"},
        {"tray.set_title", {{"tray", "bookings"}}, R"(argument "title" is missing)"},
        {"tray.set_title",
         {{"tray", "elsewhere"}, {"title", "x"}},
         R"(this page has no tray icon "elsewhere")"},
        {"tray.set_visible", {{"tray", 999}, {"visible", false}}, "this page has no tray icon 999"},
        {"tray.set_visible",
         {{"tray", true}, {"visible", false}},
         R"(argument "tray" must be a tray icon's number or its identifier)"},
        {"tray.set_visible",
         {{"tray", "bookings"}, {"visible", "no"}},
         R"(argument "visible" must be true or false)"},
        {"tray.remove", {{"tray", "elsewhere"}}, R"(this page has no tray icon "elsewhere")"},
    };
    // The whole sentence is compared, request name included. Several cases share a name, so the
    // arguments are printed to tell which one failed.
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(c.name, c.args),
                  "request \"" + std::string(c.name) + "\" failed: " + c.refusal)
            << c.args.dump();
    }
    // With the icon from the start of the test these three make four. The refused creations above
    // must not have taken a place, or the limit would be met too early.
    for (int i = 1; i < 4; ++i) {
        value("tray.create");
    }
    EXPECT_EQ(refusal("tray.create", Json::object()),
              "request \"tray.create\" failed: a page has at most 4 tray icons");
    // Neither the fifth icon nor those refused in the table got as far as the presenter.
    EXPECT_EQ(presenter_.trays.size(), 4u);
}

TEST_F(BridgeTray, ChangesReachTheDesktopAtOnce) {
    const Json made = value("tray.create", {{"identifier", "bookings"}});
    const Json symbol = image(1);
    const Json menu = value("menus.create", {{"items", {{{"text", "Upcoming"}}}}});
    // The changes are made one after another and read only afterwards, so a setter that undid an
    // earlier one would be noticed too. The tooltip goes by the icon's number, the others by its
    // identifier.
    value("tray.set_title", {{"tray", "bookings"}, {"title", "Bookings"}});
    value("tray.set_tooltip", {{"tray", made["id"]}, {"tooltip", "3 today"}});
    value("tray.set_template_icon", {{"tray", "bookings"}, {"image", symbol["id"]}});
    value("tray.set_menu", {{"tray", "bookings"}, {"menu", menu["id"]}});
    value("tray.set_visible", {{"tray", "bookings"}, {"visible", false}});
    value("tray.set_menu_on_left_click", {{"tray", "bookings"}, {"enabled", false}});
    value("tray.set_temp_dir_path", {{"tray", "bookings"}, {"path", "/run/user/1000/keluna"}});
    EXPECT_EQ(published().title, "Bookings");
    EXPECT_EQ(published().tooltip, "3 today");
    EXPECT_EQ(published().icon, resources_.image(symbol["id"]));
    EXPECT_TRUE(published().template_icon);
    EXPECT_FALSE(published().visible);
    EXPECT_FALSE(published().menu_on_left_click);
    EXPECT_EQ(value("tray.get", {{"tray", "bookings"}})["temp_dir_path"], "/run/user/1000/keluna");

    // A change of its menu's items shows in the icon's menu.
    const Json upcoming = value("menus.items", {{"menu", menu["id"]}})[0];
    // The request names only the item, neither its menu nor the icon, so the change has to find
    // its way from the item to the icon that shows it.
    value("menus.set_enabled", {{"item", upcoming["id"]}, {"enabled", false}});
    EXPECT_FALSE(published().menu->items[0].enabled);

    // Setting an icon this way takes the template mark off, even though the image is the same one
    // as before; tray.set_icon_as_template then puts the mark back by itself.
    value("tray.set_icon", {{"tray", "bookings"}, {"image", symbol["id"]}});
    EXPECT_FALSE(published().template_icon);
    value("tray.set_icon_as_template", {{"tray", "bookings"}, {"template", true}});
    EXPECT_TRUE(published().template_icon);
    // Null clears the title, while leaving the argument out is refused, as the bounds test shows.
    value("tray.set_title", {{"tray", "bookings"}, {"title", nullptr}});
    EXPECT_EQ(published().title, "");

    // The page's texts go to the desktop with their direction kept within them (the page reads
    // them back as it gave them).
    value("tray.set_title", {{"tray", "bookings"}, {"title", "Bookings \u202E3"}});
    value("menus.set_text", {{"item", upcoming["id"]}, {"text", "\u202Bnew"}});
    // U+202E turns the direction of what follows it, and U+202B opens a right-to-left stretch.
    // Wrapped between U+2068 and U+2069, which open and close an isolate, neither can affect text
    // outside the title or the item. The plain title "Bookings" further up was published without
    // the wrapping.
    EXPECT_EQ(published().title, "\u2068Bookings \u202E3\u2069");
    EXPECT_EQ(published().menu->items[0].text, "\u2068\u202Bnew\u2069");
    EXPECT_EQ(value("tray.get", {{"tray", "bookings"}})["title"], "Bookings \u202E3");

    // The menu released, the icon has none; the icon removed, it leaves the desktop.
    value("resources.release", {{"id", menu["id"]}});
    EXPECT_EQ(published().menu, std::nullopt);
    EXPECT_EQ(value("tray.get", {{"tray", "bookings"}})["menu"], nullptr);
    value("tray.remove", {{"tray", "bookings"}});
    // The record stays in the presenter's list after the removal, so index 0 still names this icon
    // and the flag tells that it is gone.
    EXPECT_TRUE(presenter_.trays[0]->withdrawn);
    EXPECT_EQ(value("tray.get", {{"tray", "bookings"}}), nullptr);
}

TEST_F(BridgeTray, ClicksAndChoicesReachThePagesListeners) {
    // The listeners are registered through two different requests but are numbered in one
    // sequence: the deliveries below carry 1 for the clicks and 2 for the choice.
    value("events.listen", {{"event", std::string(kTrayActivatedEvent)}});
    value("application.add_listener", {{"event", std::string(kTrayItemChosenEvent)}});
    const Json menu = value(
        "menus.create", {{"items", {{{"kind", "check"}, {"text", "Notify"}, {"action", "n"}}}}});
    const Json made = value("tray.create", {{"identifier", "bookings"}, {"menu", menu["id"]}});
    const ResourceId item = menu["items"][0]["id"];
    // What the shell handed to the desktop along with the icon. The reference is used again after
    // tray.remove, which works because the presenter keeps its record.
    const TrayCallbacks& user = presenter_.trays[0]->callbacks;
    user.activated(Activation::primary, Point{1200, 5});
    user.activated(Activation::secondary, Point{0, 0});
    user.chosen(item);
    const std::string tray = made["id"].dump();
    // Compared as exact text, in order of delivery, with coordinates written as decimals, so 1200
    // becomes 1200.0. The check item was made without a tick and the choice sets it before the
    // event is written, hence "checked":true.
    EXPECT_EQ(engine_.delivered,
              (std::vector<std::string>{
                  "doc-1 1 tray://activated "
                  R"({"activation":"primary","identifier":"bookings","tray":)" +
                      tray + R"(,"x":1200.0,"y":5.0})",
                  "doc-1 1 tray://activated "
                  R"({"activation":"secondary","identifier":"bookings","tray":)" +
                      tray + R"(,"x":0.0,"y":0.0})",
                  "doc-1 2 tray://item-chosen "
                  R"({"action":"n","checked":true,"identifier":"bookings","item":)" +
                      std::to_string(item) + R"(,"tray":)" + tray + "}",
              }));
    // The tick also reaches the published view, so the desktop's menu agrees with what the page
    // was told.
    EXPECT_TRUE(presenter_.trays[0]->view.menu->items[0].checked);

    // Once the icon is removed, what the desktop still sends goes nowhere.
    engine_.delivered.clear();
    value("tray.remove", {{"tray", made["id"]}});
    user.activated(Activation::primary, Point{});
    user.chosen(item);
    EXPECT_TRUE(engine_.delivered.empty());
    // A page may listen to these two events but not emit them, so it cannot feign a click on its
    // own icon.
    for (std::string_view event : {kTrayActivatedEvent, kTrayItemChosenEvent}) {
        EXPECT_FALSE(send(message("events.emit", {{"event", std::string(event)}})).ok());
    }
}

// A page's resources end with its document: the backend calls clear() when the next document
// is committed or the web process ends, and the resources go with the web view.
TEST_F(BridgeTray, EverythingThePageMadeGoesWithItsDocument) {
    // Without a listener, the silence checked at the end would prove nothing.
    value("events.listen", {{"event", std::string(kMenuItemChosenEvent)}});
    const Json icon = image(1);
    const Json menu = value("menus.create", {{"items", {{{"text", "Upcoming"}}}}});
    const ResourceId item = menu["items"][0]["id"];
    // One menu is put to use in three places, the window's bar, a popup and the tray icon, so
    // there are three ways back to the page for clear() to cut.
    value("menus.set_as_window_menu", {{"menu", menu["id"]}});
    value("menus.popup", {{"menu", menu["id"]}});
    const Json last =
        value("tray.create",
              {{"identifier", "bookings"}, {"icon", icon["id"]}, {"menu", menu["id"]}})["id"];
    // Makes sure the menu was really in place, so that its absence below is the work of clear().
    ASSERT_TRUE(presenter_.menu_bar);

    resources_.clear(bus_);
    EXPECT_FALSE(presenter_.menu_bar) << "the shell's own menu bar is back";
    EXPECT_TRUE(presenter_.trays[0]->withdrawn);
    EXPECT_EQ(resources_.listener_count(), 0u);
    EXPECT_EQ(resources_.images_alive(), 0u);
    // What the desktop still holds of the old document reaches nothing.
    presenter_.bar_choice(item);
    presenter_.popups[0].chosen(item);
    presenter_.trays[0]->callbacks.chosen(item);
    presenter_.trays[0]->callbacks.activated(Activation::primary, Point{});
    // Goes round the old callbacks and straight to the bus, which shows that the listener itself
    // is gone.
    bus_.emit(kMenuItemChosenEvent, "{}");
    EXPECT_TRUE(engine_.delivered.empty());
    // Numbers of the old document name nothing in the next, which starts afresh.
    for (const auto& [name, args] : std::vector<std::pair<std::string_view, Json>>{
             {"images.size", {{"image", icon["id"]}}},
             {"menus.items", {{"menu", menu["id"]}}},
             {"menus.text", {{"item", item}}},
             {"tray.set_visible", {{"tray", "bookings"}, {"visible", true}}}}) {
        EXPECT_FALSE(send(message(name, args)).ok()) << name;
    }
    // The tray icon was the last thing the old document made. A higher number for the new menu
    // means that clear() does not restart the count, so an old number cannot come to name
    // something new.
    EXPECT_GT(value("menus.create")["id"].get<ResourceId>(), last.get<ResourceId>());
    // The identifier is free again, though a second "bookings" within one document is refused.
    value("tray.create", {{"identifier", "bookings"}});

    // The web view gone, its page's tray icon leaves the desktop.
    {
        // Stands for a second web view: it has its own resources and shares the bus, engine and
        // presenter. They are destroyed at the closing brace without a call to clear(), so
        // destruction alone has to withdraw the icon.
        PageResources view_resources;
        Services services{settings_, package_, bus_, view_resources, engine_, &presenter_};
        ASSERT_TRUE(answer(services, EngineSender{kPortalPage, "main", "main"},
                           message("tray.create", Json::object())));
    }
    EXPECT_TRUE(presenter_.trays.back()->withdrawn);
    // Index 1 is the "bookings" icon made just before, whose resources live on; one view's end
    // must not touch another's icons.
    EXPECT_FALSE(presenter_.trays[1]->withdrawn);
}

}  // namespace
}  // namespace keluna::shell::bridge
