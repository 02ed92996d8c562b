// Menu texts and shortcuts as GTK and the desktop's panel read them.
#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include "shell/bridge/menus/accelerator.hpp"
#include "shell/gtk/menus/menu_text.hpp"

namespace keluna::shell::gtk {
namespace {

using Strings = std::vector<std::string>;

// A shortcut that does not parse fails the calling test but does not stop it: the caller gets a
// default Accelerator, so the remaining cases still run and the message names the text at fault.
bridge::menus::Accelerator parsed(std::string_view text) {
    auto accelerator = bridge::menus::parse_accelerator(text);
    EXPECT_TRUE(accelerator) << text;
    return accelerator ? accelerator.value() : bridge::menus::Accelerator{};
}

// GTK takes a single underscore in a mnemonic label as the mark of the next letter's access key,
// and a doubled one as a literal underscore. Each underscore is therefore doubled on its own, so
// two become four, and text without any stays as it is.
TEST(MenuText, UnderscoresAreShownNotMnemonics) {
    EXPECT_EQ(label_text("Upcoming_bookings"), "Upcoming__bookings");
    EXPECT_EQ(label_text("__"), "____");
    EXPECT_EQ(label_text("Zoom"), "Zoom");
}

TEST(MenuText, ShortcutsInGtksAndThePanelsForms) {
    struct Case {
        std::string_view shortcut;
        // Every accelerator to bind, in the order expected: the main key first, then its keypad
        // twin where there is one.
        Strings gtk;
        // One shortcut only, as separate words: the modifiers first and the keysym last, with no
        // keypad twin.
        Strings panel;
    };
    const Case cases[] = {
        {"Primary+Shift+B", {"<Primary><Shift>b"}, {"Control", "Shift", "b"}},
        {"Ctrl+Alt+Delete", {"<Control><Alt>Delete"}, {"Control", "Alt", "Delete"}},
        // Primary and Ctrl both press Control here.
        {"Primary+Ctrl+Super+X", {"<Primary><Control><Super>x"}, {"Control", "Super", "x"}},
        {"F5", {"F5"}, {"F5"}},
        {"Shift+F24", {"<Shift>F24"}, {"Shift", "F24"}},
        // Keys the keypad has too are bound on it as well.
        {"Primary+Plus", {"<Primary>plus", "<Primary>KP_Add"}, {"Control", "plus"}},
        {"Primary+Minus", {"<Primary>minus", "<Primary>KP_Subtract"}, {"Control", "minus"}},
        {"Primary+0", {"<Primary>0", "<Primary>KP_0"}, {"Control", "0"}},
        {"Alt+Enter", {"<Alt>Return", "<Alt>KP_Enter"}, {"Alt", "Return"}},
        {"Super+PageUp", {"<Super>Page_Up"}, {"Super", "Page_Up"}},
        {"Alt+Quote", {"<Alt>apostrophe"}, {"Alt", "apostrophe"}},
        {"Ctrl+Backquote", {"<Control>grave"}, {"Control", "grave"}},
    };
    // Both forms come from the same parsed accelerator. The vectors are compared whole, so a
    // change in the order of modifiers or of the keypad twin fails too.
    for (const Case& c : cases) {
        const auto accelerator = parsed(c.shortcut);
        EXPECT_EQ(gtk_accelerators(accelerator), c.gtk) << c.shortcut;
        EXPECT_EQ(panel_shortcut(accelerator), c.panel) << c.shortcut;
    }
}

// Every key a page may name is one GTK knows: a misspelt keysym would make a shortcut that
// nothing presses.
TEST(MenuText, EveryKeyIsAKeysymGtkParses) {
    // Letters, digits and function keys are sampled at the two ends of their ranges; the keys with
    // names of their own are listed one by one.
    std::vector<std::string> keys = {"Enter",
                                     "Escape",
                                     "Tab",
                                     "Space",
                                     "Backspace",
                                     "Delete",
                                     "Insert",
                                     "Home",
                                     "End",
                                     "PageUp",
                                     "PageDown",
                                     "Up",
                                     "Down",
                                     "Left",
                                     "Right",
                                     "Plus",
                                     "Minus",
                                     "Equal",
                                     "Comma",
                                     "Period",
                                     "Slash",
                                     "Backslash",
                                     "Semicolon",
                                     "Quote",
                                     "BracketLeft",
                                     "BracketRight",
                                     "Backquote",
                                     "F1",
                                     "F24",
                                     "A",
                                     "Z",
                                     "0",
                                     "9"};
    for (const std::string& key : keys) {
        // Keys with a keypad twin give two accelerators, and both must parse: Enter is checked as
        // Return and as KP_Enter.
        for (const std::string& accelerator : gtk_accelerators(parsed("Alt+" + key))) {
            guint keyval = 0;
            GdkModifierType modifiers{};
            EXPECT_TRUE(gtk_accelerator_parse(accelerator.c_str(), &keyval, &modifiers))
                << accelerator;
            // GTK sets the key value to 0 when it cannot parse an accelerator.
            EXPECT_NE(keyval, 0U) << accelerator;
            // Equality rather than a bit test, so a modifier that is lost or added also fails.
            EXPECT_EQ(modifiers, GDK_ALT_MASK) << accelerator;
        }
        // The panel's form ends with the key, so the last word is the keysym without Alt. GDK
        // answers GDK_KEY_VoidSymbol, not 0, for a name it does not know.
        const std::string keysym = panel_shortcut(parsed("Alt+" + key)).back();
        EXPECT_NE(gdk_keyval_from_name(keysym.c_str()), GDK_KEY_VoidSymbol) << keysym;
    }
}

}  // namespace
}  // namespace keluna::shell::gtk
