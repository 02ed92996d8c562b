// The menus family served without a display: descriptions and their checks, the shape of
// menus and its bounds, the menu bar and pop-ups as the presenter is asked to show them, and
// the user's choices as the page's listeners hear them.
#include "bridge_fixture.hpp"
#include "shell/bridge/menus/accelerator.hpp"
#include "shell/bridge/menus/bar.hpp"
#include "shell/bridge/menus/standard.hpp"
#include "shell/bridge/shell_events.hpp"

namespace keluna::shell::bridge {
namespace {

using menus::ItemKind;

class BridgeMenus : public BridgeFixture {
protected:
    Json menu(Json items = Json::array()) { return value("menus.create", {{"items", items}}); }
    Json item(std::string_view text, std::string_view action = {}) {
        Json args = {{"kind", "normal"}, {"text", text}};
        if (!action.empty()) {
            args["action"] = action;
        }
        return value("menus.create", args);
    }
    // What the page's listener of `event` heard, payloads only.
    std::vector<Json> heard() {
        std::vector<Json> payloads;
        for (const std::string& delivery : engine_.delivered) {
            // "<document> <listener> <event> <payload>"
            std::size_t at = 0;
            for (int i = 0; i < 3; ++i) {
                at = delivery.find(' ', at) + 1;
            }
            payloads.push_back(Json::parse(delivery.substr(at)));
        }
        engine_.delivered.clear();
        return payloads;
    }
};

TEST_F(BridgeMenus, CreateMakesWhatTheDescriptionSaysAndDescribesIt) {
    const Json image =
        value("images.from_rgba", {{"width", 1}, {"height", 1}, {"rgba", "AAAAAA=="}});
    const Json made = menu({
        {{"text", "New booking"},
         {"action", "new"},
         {"accelerator", "primary+shift+b"},
         {"icon", image["id"]}},
        {{"kind", "check"}, {"text", "Show cancelled"}, {"checked", true}, {"enabled", false}},
        {{"kind", "separator"}},
        {{"kind", "submenu"}, {"text", "Recent"}, {"items", {{{"text", "Booking 42"}}}}},
        {{"kind", "standard"}, {"role", "reload"}},
    });
    const auto id = [&made](int i) { return made["items"][i]["id"]; };
    const auto described = [](Json id, std::string_view kind, std::string_view text) {
        return Json{
            {"id", id},        {"kind", kind},      {"text", text},           {"action", nullptr},
            {"enabled", true}, {"checked", false},  {"accelerator", nullptr}, {"icon", nullptr},
            {"role", nullptr}, {"submenu", nullptr}};
    };
    Json expected = {{"id", made["id"]}, {"kind", "menu"}, {"items", Json::array()}};
    Json first = described(id(0), "normal", "New booking");
    first["action"] = "new";
    first["accelerator"] = "Primary+Shift+B";
    first["icon"] = {{"width", 1}, {"height", 1}};
    Json second = described(id(1), "check", "Show cancelled");
    second["checked"] = true;
    second["enabled"] = false;
    Json fourth = described(id(3), "submenu", "Recent");
    const Json recent = made["items"][3]["submenu"];
    fourth["submenu"] = {{"id", recent["id"]},
                         {"kind", "menu"},
                         {"items", {described(recent["items"][0]["id"], "normal", "Booking 42")}}};
    Json fifth = described(id(4), "standard", "Reload");
    fifth["role"] = "reload";
    fifth["accelerator"] = "Primary+R";
    expected["items"] = {first, second, described(id(2), "separator", ""), fourth, fifth};
    EXPECT_EQ(made, expected);
    EXPECT_EQ(value("menus.items", {{"menu", made["id"]}}), expected["items"]);

    // One item alone, and a submenu item that takes a menu the page made before.
    const Json free_menu = menu({{{"text", "Help"}}});
    const Json taking =
        value("menus.create", {{"kind", "submenu"}, {"text", "More"}, {"menu", free_menu["id"]}});
    EXPECT_EQ(taking["submenu"], free_menu);
}

TEST_F(BridgeMenus, DescriptionsAreCheckedWhole) {
    const Json owned = menu();
    value("menus.create", {{"kind", "submenu"}, {"text", "Owner"}, {"menu", owned["id"]}});
    const Json free_menu = menu();
    struct Case {
        Json args;
        std::string refusal;  // after `request "menus.create" failed: `
    };
    const Case cases[] = {
        {{{"kind", "button"}},
         R"(argument "kind" must be "normal", "check", "separator", "submenu" or "standard")"},
        {{{"kind", "normal"}, {"text", "Open"}, {"checked", true}},
         R"(argument "checked" does not apply to an item of kind "normal")"},
        {{{"items", Json::array()}, {"text", "Bookings"}},
         R"(argument "text" does not apply to a menu)"},
        {{{"kind", "normal"}}, R"(argument "text" is missing)"},
        {{{"kind", "normal"}, {"text", std::string(257, 'x')}},
         R"(argument "text" must be text of at most 256 characters)"},
        {{{"kind", "normal"}, {"text", "Open\tall"}},
         R"(argument "text" must be text without control characters)"},
        {{{"kind", "normal"}, {"text", "Open"}, {"action", std::string(257, 'a')}},
         R"(argument "action" must be text of at most 256 bytes)"},
        {{{"kind", "normal"}, {"text", "Open"}, {"icon", 999}}, "this page holds no image 999"},
        {{{"kind", "standard"}, {"role", "launch"}},
         "\"launch\" is no role of the shell's (roles: about, site_permissions, quit, "
         "close_window, print, undo, redo, cut, copy, paste, select_all, find, "
         "toggle_fullscreen, reload, zoom_in, zoom_out, actual_size, show_downloads, minimise, "
         "zoom_window, website)"},
        {{{"kind", "submenu"},
          {"text", "More"},
          {"items", Json::array()},
          {"menu", free_menu["id"]}},
         R"(a submenu item takes "items" or "menu", not both)"},
        {{{"kind", "submenu"}, {"text", "More"}, {"menu", 999}}, "this page holds no menu 999"},
        {{{"kind", "submenu"}, {"text", "More"}, {"menu", owned["id"]}},
         "menu " + owned["id"].dump() + " is already the submenu of item " +
             std::to_string(owned["id"].get<int>() + 1)},
        {{{"items",
           {{{"kind", "submenu"}, {"text", "A"}, {"menu", free_menu["id"]}},
            {{"kind", "submenu"}, {"text", "B"}, {"menu", free_menu["id"]}}}}},
         "menu " + free_menu["id"].dump() + " cannot be the submenu of two items"},
        {{{"items", "Open"}}, R"(argument "items" must be an array of item descriptions)"},
        {{{"items", {"Open"}}}, "items[0]: an item description must be an object"},
        {{{"items",
           Json::array(
               {{{"kind", "separator"}},
                {{"kind", "submenu"}, {"text", "More"}, {"items", {{{"kind", "check"}}}}}})}},
         R"(items[1].items[0]: argument "text" is missing)"},
        {{{"items", Json(std::vector<Json>(129, {{"kind", "separator"}}))}},
         "a menu has at most 128 items"},
    };
    const std::size_t before = engine_.calls.size();
    for (const Case& c : cases) {
        EXPECT_EQ(refusal("menus.create", c.args), "request \"menus.create\" failed: " + c.refusal)
            << c.args.dump();
    }
    EXPECT_EQ(engine_.calls.size(), before);
}

TEST_F(BridgeMenus, ShortcutsArePagesOwnKeys) {
    struct Case {
        std::string_view text;
        std::string_view canonical;  // or the refusal
    };
    const Case cases[] = {
        {"Primary+Shift+B", "Primary+Shift+B"},
        {"shift+ctrl+pagedown", "Ctrl+Shift+PageDown"},
        {"Control+Alt+Super+1", "Ctrl+Alt+Super+1"},
        {"F6", "F6"},
        {"Shift+F24", "Shift+F24"},
        {"B",
         "shortcut \"B\" needs Primary, Ctrl, Alt or Super: without them only F1 to F24 may "
         "be used, so that typing reaches the page"},
        {"Shift+Enter",
         "shortcut \"Shift+Enter\" needs Primary, Ctrl, Alt or Super: without "
         "them only F1 to F24 may be used, so that typing reaches the page"},
        {"Primary+", "shortcut \"Primary+\" has an empty part"},
        {"Primary+Shift", "shortcut \"Primary+Shift\" has no key, only modifiers"},
        {"Primary+Primary+B", "shortcut \"Primary+Primary+B\" names a modifier twice"},
        {"Primary+A+B", "shortcut \"Primary+A+B\" has more than one key"},
        {"Hyper+B", "shortcut \"Hyper+B\" names no modifier this shell knows: \"Hyper\""},
        {"Primary+F25", "shortcut \"Primary+F25\" names no key this shell knows: \"F25\""},
        {"Primary+é", "shortcut \"Primary+é\" names no key this shell knows: \"é\""},
    };
    for (const Case& c : cases) {
        const auto parsed = menus::parse_accelerator(c.text);
        EXPECT_EQ(parsed ? menus::accelerator_text(parsed.value()) : parsed.error().message,
                  c.canonical);
    }
    // The shell's own keys stay the shell's, however they are written.
    const Json open = item("Open");
    for (const auto& [keys, owner] :
         std::vector<std::pair<std::string, std::string>>{{"Primary+R", "Reload"},
                                                          {"Ctrl+R", "Reload"},
                                                          {"F5", "Reload"},
                                                          {"Primary+Q", "Quit KELUNA"},
                                                          {"Alt+Left", "Back"},
                                                          {"Primary+C", "Copy"}}) {
        EXPECT_EQ(refusal("menus.set_accelerator", {{"item", open["id"]}, {"accelerator", keys}}),
                  "request \"menus.set_accelerator\" failed: shortcut \"" + keys +
                      "\" is the shell's own (" + owner + ")");
    }
    value("menus.set_accelerator", {{"item", open["id"]}, {"accelerator", "Primary+Shift+R"}});
    value("menus.set_accelerator", {{"item", open["id"]}, {"accelerator", nullptr}});
}

// Every key that the shell, the toolkit or the desktop answers in the window is refused as a
// page's shortcut, compared as the keyboard produces it, with the name of what it does.
TEST_F(BridgeMenus, ThePagesShortcutsLeaveTheShellsKeysAlone) {
    struct Case {
        std::string_view keys;
        std::string_view owner;  // empty: the page may have it
    };
    const Case cases[] = {
        // Zoom In is Ctrl with the key that types "+": Shift+Equal on a US keyboard.
        {"Primary+Shift+Equal", "Zoom In"},
        {"Primary+Shift+Plus", "Zoom In"},
        {"Ctrl+Plus", "Zoom In"},
        {"Primary+Shift+Y", "Show Downloads"},
        {"F10", "the menu bar"},
        {"Shift+F10", "the context menu"},
        {"F6", "moving between the page and the bars"},
        {"Shift+F6", "moving between the page and the bars"},
        {"F7", "caret browsing"},
        {"F11", "Toggle Full Screen"},
        {"F12", "the web inspector"},
        {"Alt+F4", "Close Window"},
        {"Primary+Insert", "Copy"},
        {"Ctrl+Backspace", "deleting a word in a text field"},
        {"Primary+Left", "moving by words in a text field"},
        {"Ctrl+Shift+Right", "selecting by words in a text field"},
        {"Ctrl+Shift+End", "selecting to the end of a text field"},
        {"Ctrl+Period", "the emoji chooser of a text field"},
        {"Super+B", "the desktop's keys"},
        {"Alt+Super+1", "the desktop's keys"},
        {"Alt+Left", "Back"},
        // Keys that nothing of the shell's answers stay the page's.
        {"Primary+Shift+Minus", ""},
        {"Primary+Shift+R", ""},
        {"Alt+Shift+Left", ""},
        {"Ctrl+Alt+Left", ""},
        {"Shift+F5", ""},
        {"F6+F6", "-"},
    };
    const Json open = item("Open");
    for (const Case& c : cases) {
        const auto answer =
            send(message("menus.set_accelerator", {{"item", open["id"]}, {"accelerator", c.keys}}));
        if (c.owner == "-") {
            EXPECT_FALSE(answer.ok()) << c.keys;
        } else if (c.owner.empty()) {
            EXPECT_TRUE(answer.ok()) << c.keys << ": " << (answer ? "" : answer.error().message);
        } else {
            EXPECT_EQ(refusal(answer), "request \"menus.set_accelerator\" failed: shortcut \"" +
                                           std::string(c.keys) + "\" is the shell's own (" +
                                           std::string(c.owner) + ")");
        }
    }
    // Whatever the table lists, no page's item takes: refused as the shell's, or as no key a
    // page may give (Shift+Insert lacks a command modifier).
    std::vector<std::string_view> keys;
    for (const menus::StandardItem& standard : menus::standard_items()) {
        for (const std::string_view key : standard.keys) {
            if (!key.empty()) {
                keys.push_back(key);
            }
        }
    }
    for (const menus::ShellKey& key : menus::other_shell_keys()) {
        keys.push_back(key.keys);
    }
    for (const std::string_view key : keys) {
        EXPECT_FALSE(
            send(message("menus.create", {{"kind", "normal"}, {"text", "x"}, {"accelerator", key}}))
                .ok())
            << key;
    }
}

TEST_F(BridgeMenus, ItemsMoveBetweenMenusWithinTheirBounds) {
    const Json outer = menu();
    const Json a = item("A", "a");
    const Json b = item("B", "b");
    value("menus.append", {{"menu", outer["id"]}, {"item", a["id"]}});
    value("menus.prepend", {{"menu", outer["id"]}, {"item", b["id"]}});
    const Json c = item("C", "c");
    value("menus.insert", {{"menu", outer["id"]}, {"item", c["id"]}, {"index", 1}});
    const auto texts = [this](const Json& m) {
        std::string out;
        for (const Json& i : value("menus.items", {{"menu", m["id"]}})) {
            out += i["text"].get<std::string>();
        }
        return out;
    };
    EXPECT_EQ(texts(outer), "BCA");
    EXPECT_EQ(value("menus.remove_at", {{"menu", outer["id"]}, {"index", 0}}), b["id"]);
    value("menus.remove", {{"menu", outer["id"]}, {"item", a["id"]}});
    EXPECT_EQ(texts(outer), "C");
    EXPECT_EQ(value("menus.get", {{"menu", outer["id"]}, {"index", 0}})["id"], c["id"]);
    EXPECT_EQ(value("menus.get", {{"menu", outer["id"]}, {"index", 5}}), nullptr);

    // A submenu three levels down holds the item whose action is asked for.
    const Json nested = menu({{{"kind", "submenu"},
                               {"text", "1"},
                               {"items",
                                {{{"kind", "submenu"},
                                  {"text", "2"},
                                  {"items", {{{"text", "deep"}, {"action", "x"}}}}}}}}});
    EXPECT_EQ(value("menus.get", {{"menu", nested["id"]}, {"action", "x"}})["text"], "deep");
    EXPECT_EQ(value("menus.get", {{"menu", nested["id"]}, {"action", "y"}}), nullptr);

    // A submenu item whose menu would hold the item itself.
    const Json inner_item = value("menus.create", {{"kind", "submenu"}, {"text", "loop"}});
    const Json inner = inner_item["submenu"];
    struct Case {
        std::string_view name;
        Json args;
        std::string refusal;
    };
    const Case cases[] = {
        {"menus.append",
         {{"menu", outer["id"]}, {"item", c["id"]}},
         "item " + c["id"].dump() + " stands in menu " + outer["id"].dump() +
             " already; remove it from there first"},
        {"menus.insert",
         {{"menu", outer["id"]}, {"item", a["id"]}, {"index", 2}},
         "menu " + outer["id"].dump() + " has 1 items: an item goes at a position from 0 to 1"},
        {"menus.append",
         {{"menu", inner["id"]}, {"item", inner_item["id"]}},
         "menu " + inner["id"].dump() + " is inside the submenu of item " +
             inner_item["id"].dump() + ": a menu cannot stand in itself"},
        {"menus.remove",
         {{"menu", outer["id"]}, {"item", a["id"]}},
         "menu " + outer["id"].dump() + " holds no item " + a["id"].dump()},
        {"menus.remove_at",
         {{"menu", outer["id"]}, {"index", 1}},
         "menu " + outer["id"].dump() + " has 1 items; there is none at 1"},
        {"menus.append", {{"menu", 999}, {"item", a["id"]}}, "this page holds no menu 999"},
        {"menus.append",
         {{"menu", outer["id"]}, {"item", 999}},
         "this page holds no menu item 999"},
        {"menus.get", {{"menu", outer["id"]}}, R"(give the item's "index" or its "action")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(c.name, c.args),
                  "request \"" + std::string(c.name) + "\" failed: " + c.refusal)
            << c.args.dump();
    }
}

TEST_F(BridgeMenus, MenusNestEightLevelsAndAPageHoldsBoundedMenus) {
    // A description of `levels` menus, each in the only item of the one above.
    const auto nested = [](int levels) {
        Json description = {{"items", Json::array()}};
        for (int level = 1; level < levels; ++level) {
            description = {
                {"items",
                 {{{"kind", "submenu"}, {"text", "level"}, {"items", description["items"]}}}}};
        }
        return description;
    };
    const std::string too_deep =
        "request \"menus.create\" failed: menus nest at most 8 levels deep";
    ASSERT_TRUE(send(message("menus.create", nested(8))));
    EXPECT_EQ(refusal("menus.create", nested(9)), too_deep);
    // Made in pieces, the bound holds too: a free item counts as standing in a menu.
    const Json seven = value("menus.create", nested(7));
    const Json holder =
        value("menus.create", {{"kind", "submenu"}, {"text", "x"}, {"menu", seven["id"]}});
    const Json root = menu();
    value("menus.append", {{"menu", root["id"]}, {"item", holder["id"]}});
    EXPECT_EQ(refusal("menus.create", {{"kind", "submenu"}, {"text", "x"}, {"menu", root["id"]}}),
              too_deep);
    const Json deeper = value("menus.create", {{"kind", "submenu"}, {"text", "x"}});
    EXPECT_EQ(refusal("menus.append", {{"menu", deeper["submenu"]["id"]}, {"item", holder["id"]}}),
              "request \"menus.append\" failed: item " + holder["id"].dump() + " stands in menu " +
                  root["id"].dump() + " already; remove it from there first");
    value("menus.remove", {{"menu", root["id"]}, {"item", holder["id"]}});
    EXPECT_EQ(refusal("menus.append", {{"menu", deeper["submenu"]["id"]}, {"item", holder["id"]}}),
              "request \"menus.append\" failed: menus nest at most 8 levels deep");

    // 128 items in a menu.
    const Json full = menu(Json(std::vector<Json>(128, {{"kind", "separator"}})));
    EXPECT_EQ(refusal("menus.append", {{"menu", full["id"]}, {"item", item("one more")["id"]}}),
              "request \"menus.append\" failed: a menu has at most 128 items");

    // 1024 items and 256 menus in a page.
    resources_.clear(bus_);
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(send(
            message("menus.create", {{"items", std::vector<Json>(128, {{"kind", "separator"}})}})));
    }
    EXPECT_EQ(refusal("menus.create", {{"kind", "separator"}}),
              "request \"menus.create\" failed: a page holds at most 1024 menu items");
    resources_.clear(bus_);
    for (int i = 0; i < 256; ++i) {
        ASSERT_TRUE(send(message("menus.create", Json::object())));
    }
    EXPECT_EQ(refusal("menus.create", Json::object()),
              "request \"menus.create\" failed: a page holds at most 256 menus");
}

TEST_F(BridgeMenus, ItemsAnswerAndChangeWhatTheirKindHas) {
    const Json made = menu({{{"text", "Open"}},
                            {{"kind", "check"}, {"text", "Compact"}},
                            {{"kind", "separator"}},
                            {{"kind", "standard"}, {"role", "copy"}}});
    const auto id = [&made](int i) { return made["items"][i]["id"]; };
    EXPECT_EQ(value("menus.text", {{"item", id(3)}}), "Copy");
    value("menus.set_text", {{"item", id(0)}, {"text", "Open…"}});
    EXPECT_EQ(value("menus.text", {{"item", id(0)}}), "Open…");
    value("menus.set_enabled", {{"item", id(0)}, {"enabled", false}});
    EXPECT_EQ(value("menus.is_enabled", {{"item", id(0)}}), false);
    value("menus.set_checked", {{"item", id(1)}, {"checked", true}});
    EXPECT_EQ(value("menus.is_checked", {{"item", id(1)}}), true);
    EXPECT_EQ(value("menus.is_checked", {{"item", id(0)}}), false);
    const Json image =
        value("images.from_rgba", {{"width", 1}, {"height", 1}, {"rgba", "AAAAAA=="}});
    value("menus.set_icon", {{"item", id(1)}, {"image", image["id"]}});
    EXPECT_EQ(value("menus.items", {{"menu", made["id"]}})[1]["icon"],
              (Json{{"width", 1}, {"height", 1}}));
    value("menus.set_icon", {{"item", id(1)}, {"image", nullptr}});

    struct Case {
        std::string_view name;
        Json args;
        std::string refusal;
    };
    const auto no_such = [](const Json& item, std::string_view kind) {
        return "item " + item.dump() + " is of kind \"" + std::string(kind) +
               "\", which has no such thing";
    };
    const Case cases[] = {
        {"menus.set_text", {{"item", id(2)}, {"text", "x"}}, no_such(id(2), "separator")},
        {"menus.set_text", {{"item", id(3)}, {"text", "Steal"}}, no_such(id(3), "standard")},
        {"menus.set_checked", {{"item", id(0)}, {"checked", true}}, no_such(id(0), "normal")},
        {"menus.set_accelerator",
         {{"item", id(3)}, {"accelerator", "Primary+J"}},
         no_such(id(3), "standard")},
        {"menus.set_icon", {{"item", id(2)}, {"image", nullptr}}, no_such(id(2), "separator")},
        {"menus.set_icon",
         {{"item", id(0)}},
         R"(argument "image" is missing (null takes the icon away))"},
        {"menus.set_enabled",
         {{"item", id(0)}, {"enabled", "no"}},
         R"(argument "enabled" must be true or false)"},
        {"menus.text", {{"item", 999}}, "this page holds no menu item 999"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(c.name, c.args),
                  "request \"" + std::string(c.name) + "\" failed: " + c.refusal)
            << c.args.dump();
    }
}

TEST_F(BridgeMenus, TheDefaultMenuIsTheShellsMenuBar) {
    const Json bar = value("menus.create_default");
    std::vector<std::string> titles;
    for (const Json& menu_item : bar["items"]) {
        EXPECT_EQ(menu_item["kind"], "submenu");
        titles.push_back(menu_item["text"]);
    }
    EXPECT_EQ(titles,
              (std::vector<std::string>{"KELUNA", "File", "Edit", "View", "Window", "Help"}));
    std::vector<std::string> edit;
    for (const Json& entry : bar["items"][2]["submenu"]["items"]) {
        edit.push_back(entry["kind"] == "separator" ? "-" : entry["role"].get<std::string>());
    }
    EXPECT_EQ(edit, (std::vector<std::string>{"undo", "redo", "-", "cut", "copy", "paste",
                                              "select_all", "-", "find"}));
    // The person's own items are the shell's standard items in it, and Help holds some.
    const auto roles = [&bar](int menu) {
        std::vector<std::string> out;
        for (const Json& entry : bar["items"][menu]["submenu"]["items"]) {
            out.push_back(entry["kind"] == "separator" ? "-" : entry["role"].get<std::string>());
        }
        return out;
    };
    EXPECT_EQ(roles(0), (std::vector<std::string>{"about", "-", "site_permissions", "-", "quit"}));
    EXPECT_EQ(roles(3).back(), "show_downloads");
    EXPECT_EQ(roles(5), (std::vector<std::string>{"website", "-", "about"}));
    const Json& application = bar["items"][0]["submenu"]["items"];
    EXPECT_EQ(application[2]["text"], "Site Permissions…");
    EXPECT_EQ(application[4]["text"], "Quit KELUNA");
    EXPECT_EQ(application[4]["accelerator"], "Primary+Q");
    EXPECT_EQ(bar["items"][3]["submenu"]["items"].back()["accelerator"], "Primary+Shift+Y");
    EXPECT_EQ(bar["items"][5]["submenu"]["items"][0]["text"], "KELUNA Website");
    // The page adds a menu of its own beside the shell's.
    const Json bookings = value("menus.create", {{"kind", "submenu"}, {"text", "Bookings"}});
    value("menus.insert", {{"menu", bar["id"]}, {"item", bookings["id"]}, {"index", 5}});
}

TEST_F(BridgeMenus, TheMenuBarShowsThePagesMenusWhileTheyLast) {
    const Json bar = menu({{{"kind", "submenu"},
                            {"text", "Bookings"},
                            {"items", {{{"text", "Upcoming"}, {"action", "upcoming"}}}}}});
    const Json help = menu({{{"text", "Contact us"}}});
    EXPECT_FALSE(presenter_.menu_bar);
    value("menus.set_as_application_menu", {{"menu", bar["id"]}});
    ASSERT_TRUE(presenter_.menu_bar);
    EXPECT_EQ(presenter_.menu_bar->bar, resources_.menus().view(bar["id"]));
    value("menus.set_help_submenu", {{"menu", help["id"]}});
    EXPECT_EQ(presenter_.menu_bar->help_menu, resources_.menus().view(help["id"]));

    // A change of an item shows at once.
    const Json upcoming = bar["items"][0]["submenu"]["items"][0];
    value("menus.set_text", {{"item", upcoming["id"]}, {"text", "Upcoming (3)"}});
    EXPECT_EQ(presenter_.menu_bar->bar->items[0].submenu[0].text, "Upcoming (3)");

    // The window's menu goes before the application's; null gives the place back.
    const Json window_menu = menu({{{"text", "Only here"}}});
    value("menus.set_as_window_menu", {{"menu", window_menu["id"]}});
    EXPECT_EQ(presenter_.menu_bar->bar->menu, window_menu["id"]);
    value("menus.set_as_window_menu", {{"menu", nullptr}});
    EXPECT_EQ(presenter_.menu_bar->bar->menu, bar["id"]);

    // Released, a menu leaves the bar; with nothing of the page's left, the shell's is back.
    value("resources.release", {{"id", bar["id"]}});
    ASSERT_TRUE(presenter_.menu_bar);
    EXPECT_FALSE(presenter_.menu_bar->bar);
    EXPECT_EQ(
        refusal("menus.text", {{"item", upcoming["id"]}}),
        "request \"menus.text\" failed: this page holds no menu item " + upcoming["id"].dump());
    value("menus.set_help_submenu", {{"menu", nullptr}});
    EXPECT_FALSE(presenter_.menu_bar);
    EXPECT_EQ(refusal("menus.set_as_window_menu", Json::object()),
              "request \"menus.set_as_window_menu\" failed: argument \"menu\" is missing (null "
              "ends it)");
}

// Whatever bar a page sets, the person's own items stay in reach: those the bar does not let
// them reach are the shell's to add. The bar shows menus only, and none that opens on nothing.
TEST_F(BridgeMenus, APagesBarLeavesThePersonsItemsInReach) {
    using menus::StandardRole;
    const auto standard = [](std::string_view role) {
        return Json{{"kind", "standard"}, {"role", role}};
    };
    const auto submenu = [](std::string_view text, Json items, bool enabled = true) {
        return Json{{"kind", "submenu"}, {"text", text}, {"items", items}, {"enabled", enabled}};
    };
    struct Case {
        std::string_view what;
        Json bar;
        std::vector<StandardRole> unreachable;
    };
    const std::vector<StandardRole> all(menus::kKeptRoles.begin(), menus::kKeptRoles.end());
    const Case cases[] = {
        {"a bar of the page's own menus", {submenu("Bookings", {{{"text", "Upcoming"}}})}, all},
        {"the kept items at the top, where the bar shows no item",
         {standard("about"), standard("site_permissions"), standard("show_downloads"),
          standard("quit")},
         all},
        {"one in a disabled menu",
         {submenu("KELUNA", {standard("about"), standard("site_permissions"), standard("quit")}),
          submenu("View", {standard("show_downloads")}, false)},
         {StandardRole::show_downloads}},
        {"all, one in a submenu",
         {submenu("App", {standard("about"), standard("quit"),
                          submenu("More", {standard("site_permissions")})}),
          submenu("View", {standard("show_downloads")})},
         {}},
    };
    for (const Case& c : cases) {
        const Json bar = menu(c.bar);
        EXPECT_EQ(menus::unreachable_kept_items(resources_.menus().view(bar["id"])), c.unreachable)
            << c.what;
    }
    // The shell's bar as a page's holds them all, until the page disables one.
    const Json shells = value("menus.create_default");
    EXPECT_TRUE(menus::unreachable_kept_items(resources_.menus().view(shells["id"])).empty());
    value("menus.set_enabled",
          {{"item", shells["items"][0]["submenu"]["items"][2]["id"]}, {"enabled", false}});
    EXPECT_EQ(menus::unreachable_kept_items(resources_.menus().view(shells["id"])),
              std::vector<StandardRole>{StandardRole::site_permissions});

    const Json bar = menu({submenu("Bookings", {{{"text", "Upcoming"}}}),
                           submenu("Empty", Json::array()),
                           submenu("Lines", {{{"kind", "separator"}}}),
                           submenu("Off", {{{"text", "Upcoming"}}}, false),
                           {{"text", "Loose"}}});
    std::vector<bool> menus_of_bar;
    for (const MenuEntryView& entry : resources_.menus().view(bar["id"]).items) {
        menus_of_bar.push_back(menus::is_bar_menu(entry));
    }
    EXPECT_EQ(menus_of_bar, (std::vector<bool>{true, false, false, false, false}));
}

TEST_F(BridgeMenus, ChoicesReachThePagesListeners) {
    value("events.listen", {{"event", std::string(kMenuItemChosenEvent)}});
    const Json made = menu({{{"text", "Upcoming"}, {"action", "upcoming"}},
                            {{"kind", "check"}, {"text", "Compact"}, {"action", "compact"}},
                            {{"text", "Later"}, {"enabled", false}},
                            {{"kind", "standard"}, {"role", "reload"}}});
    const auto id = [&made](int i) { return made["items"][i]["id"].get<ResourceId>(); };
    value("menus.set_as_window_menu", {{"menu", made["id"]}});
    presenter_.bar_choice(id(0));
    presenter_.bar_choice(id(1));
    // Neither a disabled item nor one of the shell's reaches the page.
    presenter_.bar_choice(id(2));
    presenter_.bar_choice(id(3));
    EXPECT_EQ(
        heard(),
        (std::vector<Json>{
            {{"item", id(0)}, {"action", "upcoming"}, {"checked", false}, {"source", "menu_bar"}},
            {{"item", id(1)}, {"action", "compact"}, {"checked", true}, {"source", "menu_bar"}},
        }));
    // The check mark turned over in the bar too.
    EXPECT_TRUE(presenter_.menu_bar->bar->items[1].checked);

    value("menus.popup", {{"menu", made["id"]}, {"x", 10}, {"y", 20.5}});
    value("menus.popup", {{"menu", made["id"]}});
    ASSERT_EQ(presenter_.popups.size(), 2u);
    EXPECT_EQ(presenter_.popups[0].at, (Point{10, 20.5}));
    EXPECT_EQ(presenter_.popups[1].at, std::nullopt);
    presenter_.popups[0].chosen(id(1));
    EXPECT_EQ(
        heard(),
        (std::vector<Json>{
            {{"item", id(1)}, {"action", "compact"}, {"checked", false}, {"source", "popup"}}}));
    EXPECT_EQ(refusal("menus.popup", {{"menu", made["id"]}, {"x", 10}}),
              R"(request "menus.popup" failed: argument "y" is missing)");

    // Released since the menu showed: the late choice is dropped.
    value("resources.release", {{"id", id(0)}});
    presenter_.popups[1].chosen(id(0));
    EXPECT_TRUE(heard().empty());
    // Nor may a page pose as the user.
    EXPECT_EQ(refusal("events.emit", {{"event", std::string(kMenuItemChosenEvent)}}),
              R"(request "events.emit" failed: event "menus://item-chosen" is emitted only by )"
              "the shell");
}

}  // namespace
}  // namespace keluna::shell::bridge
