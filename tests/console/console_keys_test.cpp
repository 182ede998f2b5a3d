#include "platform/console/console_keys.h"

#include <gtest/gtest.h>

#include <map>

#include "keyboard/key_codes.h"

#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

namespace qw::platform::console {
namespace {

namespace ks = keyboard::keysym;

// What the keyboard layer makes of the event: the key codes it queues.
std::vector<keyboard::KeyCode> Codes(const keyboard::KeyEvent& ev) {
    keyboard::KeyTranslator tr;
    keyboard::TranslateKeyEvent(tr, ev);
    std::vector<keyboard::KeyCode> out;
    while (auto c = keyboard::ReadKey(tr)) out.push_back(*c);
    return out;
}

struct Case {
    const char* what;
    ConsoleInput in;
    uint32_t keysym;
    bool shift, ctrl, alt;
};

TEST(ConsoleKeys, InputsBecomeTheKeysAWindowWouldSend) {
    const KeyCodeTable codes = StandardKeyCodes();
    const Case cases[] = {
        {"letter", {false, 'a'}, 'a', false, false, false},
        {"capital", {false, 'A'}, 'A', true, false, false},
        {"shifted digit", {false, '!'}, '!', true, false, false},
        {"non-ASCII", {false, 0x20AC}, 0x010020AC, false, false, false},
        {"Ctrl-A", {false, 1}, 'a', false, true, false},
        {"Ctrl-Space", {false, 0}, ' ', false, true, false},
        {"Ctrl-^ is Ctrl-6", {false, 30}, '6', false, true, false},
        {"Tab", {false, 9}, ks::kTab, false, false, false},
        {"Return", {false, 13}, ks::kReturn, false, false, false},
        {"DEL is Backspace", {false, 127}, ks::kBackSpace, false, false, false},
        {"Esc", {false, 27}, ks::kEscape, false, false, false},
        {"Alt-x by ESC prefix", {false, 'x', true}, 'x', false, false, true},
        {"Up", {true, KEY_UP}, ks::kUp, false, false, false},
        {"Shift-Tab", {true, KEY_BTAB}, ks::kIsoLeftTab, true, false, false},
        {"keypad corner", {true, KEY_A1}, ks::kKpHome, false, false, false},
        {"F6", {true, unsigned(KEY_F(6))}, ks::kF1 + 5, false, false, false},
        {"Shift-F1 (F13)", {true, unsigned(KEY_F(13))}, ks::kF1, true, false, false},
        {"Ctrl-F2 (F26)", {true, unsigned(KEY_F(26))}, ks::kF1 + 1, false, true, false},
        {"Alt-F12 (F60)", {true, unsigned(KEY_F(60))}, ks::kF1 + 11, false, false, true},
        {"Alt-PgDn by ESC prefix", {true, KEY_NPAGE, true}, ks::kNext, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ev = ToKeyEvent(c.in, codes);
        ASSERT_TRUE(ev);
        EXPECT_EQ(ev->keysym, c.keysym);
        EXPECT_EQ(ev->shift, c.shift);
        EXPECT_EQ(ev->ctrl, c.ctrl);
        EXPECT_EQ(ev->alt, c.alt);
    }
    EXPECT_FALSE(ToKeyEvent({true, 0x7FFF}, codes));   // a code the decoder never gave
    EXPECT_FALSE(ToKeyEvent({false, 0x110000}, codes));  // not a character
}

TEST(ConsoleKeys, TheKeyboardLayerGetsTheProgramsKeyCodes) {
    const KeyCodeTable codes = StandardKeyCodes();
    // F6 opens the Command prompt, as in the window.
    EXPECT_EQ(Codes(*ToKeyEvent({true, unsigned(KEY_F(6))}, codes)),
              std::vector<keyboard::KeyCode>{keyboard::key::kF6});
    // Alt with a letter is the PC's Alt code of that key (scan code 0x2D for X).
    EXPECT_EQ(Codes(*ToKeyEvent({false, 'x', true}, codes)), std::vector<keyboard::KeyCode>{256 + 0x2D});
    // Control characters reach the host as themselves.
    EXPECT_EQ(Codes(*ToKeyEvent({false, 3}, codes)), std::vector<keyboard::KeyCode>{3});
    EXPECT_EQ(Codes(*ToKeyEvent({false, 30}, codes)), std::vector<keyboard::KeyCode>{30});
    EXPECT_EQ(Codes(*ToKeyEvent({false, 'q'}, codes)), std::vector<keyboard::KeyCode>{'q'});
}

TEST(ConsoleKeys, ModifiedCursorKeysByTheirTerminfoNames) {
    std::map<std::string, NamedKey> byName;
    for (const ExtendedKeyName& e : ExtendedKeyNames()) byName[e.name] = e.key;
    EXPECT_EQ(byName.at("kUP5").keysym, ks::kUp);
    EXPECT_TRUE(byName.at("kUP5").ctrl);
    EXPECT_FALSE(byName.at("kUP5").shift);
    EXPECT_TRUE(byName.at("kRIT3").alt);
    EXPECT_TRUE(byName.at("kDN").shift);
    const NamedKey all = byName.at("kHOM8");
    EXPECT_TRUE(all.shift && all.ctrl && all.alt);
}

}  // namespace
}  // namespace qw::platform::console
