#include "keyboard/key_editor.h"

#include <gtest/gtest.h>

#include "keyboard/key_runs.h"

namespace qw::keyboard {
namespace {

using Bytes = std::vector<uint8_t>;
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(KeyEditor, DefinitionsBecomeScripts) {
    struct Case {
        Bytes data;
        std::string script;
    };
    const Case cases[] = {
        {B("ls -l|"), "send \"ls -l\"|"},
        {B("abc"), "send/n \"abc\"|"},
        {B(std::string("\0@DIAL 123|ls|", 14)), "DIAL 123\nsend \"ls\"|"},
        {B(std::string("x\0\x48<y", 5)), "send/n \"x<Up><<>y\"|"},
        {B("a#b{\x1b}c~||"), "send/n \"a\"|\n#\nsend/n \"b\"|\n{<Esc>}\nsend \"c~|\"|"},
        {B(std::string("\0@IF \0@SEND \"a|b\"| Z|", 21)), "IF \xc2\xabSEND \"a\xc2\xbb" "b\"\xc2\xbb Z"},
        {B("\xc3\xa9|"), "send \"\xc3\xa9\"|"},
    };
    for (const auto& c : cases) EXPECT_EQ(DefinitionToScript(c.data, true), c.script);
}

TEST(KeyEditor, ScriptsBecomeDefinitions) {
    struct Case {
        std::string script;
        Bytes data;
    };
    const Case cases[] = {
        {"send \"ls\"|", B(std::string("\0@send \"ls\"|", 12))},
        {"DIAL 1\r\n\r\rsend \"x\"|", B(std::string("\0@DIAL 1|\0@send \"x\"|", 20))},
        {"\xc2\xab" "HANGUP", B(std::string("\0@HANGUP|", 9))},
        {"send/n \"<up><tab><ESC><<><nope>\"|", B(std::string("\0@send/n \"\0\x48\t\x1b<<nope>\"|", 23))},
        {"#\n{<Up>}", B(std::string("#{\0\x48}|", 6))},
        {"x", B("x|")},
        {"send \"~<\xc3\xa9\"|", B(std::string("\0@send \"~<\xc3\xa9\"|", 14))},
    };
    for (const auto& c : cases) EXPECT_EQ(ScriptToDefinition(c.script), c.data) << c.script;
}

TEST(KeyEditor, ListsDefinedAndAvailableKeys) {
    KeyMap map;
    Define(map, 'a', B("x"), false, KeyLayer::kUser);
    Define(map, 315, B("y"), false, KeyLayer::kUser);
    Define(map, 315, B("z"), false, KeyLayer::kHost);
    const auto defined = KeyEditorList(map, false);
    ASSERT_EQ(defined.size(), 2u);
    EXPECT_EQ(defined[0].label, "a");
    EXPECT_EQ(defined[1].label, "<f1>");
    const auto all = KeyEditorList(map, true);
    EXPECT_EQ(all.front().label, kUserKeysSeparator);
    EXPECT_EQ(all[3].label, kAvailableKeysSeparator);
    EXPECT_EQ(all.size(), 4u + 94 + 10 + 31 + kOrderedKeyCount);
    EXPECT_EQ(all[4 + 94].label, "<alt1>");
    EXPECT_EQ(all[4 + 94].code, key::kAlt1);
    EXPECT_EQ(all[4 + 94 + 9].label, "<alt0>");
    EXPECT_EQ(all.back().label, "<nLok>");
}

TEST(KeyEditor, ButtonsInsertKeyNames) {
    EXPECT_EQ(KeyEditorButtonText("Right", false, false), "<Rt>");
    EXPECT_EQ(KeyEditorButtonText("Right", true, false), "<^Rt>");
    EXPECT_EQ(KeyEditorButtonText("PgDn", true, true), "<aPDn>");
    EXPECT_EQ(KeyEditorButtonText("Tab", false, true), "<BTab>");
    EXPECT_EQ(KeyEditorButtonText("Bksp", false, true), "<sBs>");
    // Every inserted token converts back to a key.
    for (const char* b : {"Ins", "Del", "Home", "End", "PgUp", "PgDn", "Up", "Down", "Left", "Right", "Tab"})
        for (int m = 0; m < 3; ++m) {
            const std::string t = KeyEditorButtonText(b, m >= 1, m == 2);
            const std::string name = t.substr(1, t.size() - 2);
            EXPECT_NE(CodeOf(name), 0) << t;
        }
}

TEST(KeyEditor, DefineCommand) {
    KeyMap map;
    EXPECT_EQ(DefineFromCommand(map, "DEFINE a hello|"), DefineResult::kDefined);
    EXPECT_EQ(Fetch(map, 'a')->data, B("hello|"));
    EXPECT_TRUE(Fetch(map, 'a')->text);
    EXPECT_EQ(DefineFromCommand(map, "DEFINE"), DefineResult::kInvalid);
    EXPECT_EQ(DefineFromCommand(map, "DEFINE a"), DefineResult::kDefined);  // deletes
    EXPECT_FALSE(IsDefined(map, 'a'));
    EXPECT_EQ(DefineFromCommand(map, "DEFINE date|", 315), DefineResult::kDefined);
    EXPECT_EQ(Fetch(map, 315)->data, B("date|"));
    EXPECT_EQ(DefineQuestionText(map, 315), " date|");
    EXPECT_EQ(DefineQuestionText(map, 'z'), " ");
}

}  // namespace
}  // namespace qw::keyboard

#include "keyboard/key_event.h"

namespace qw::keyboard {
namespace {

TEST(KeyEditor, PressingAKeyInTheKeyBoxSelectsItsName) {
    auto press = [](uint32_t scan, uint32_t ks, bool shift, bool ctrl, bool alt, std::string text) {
        KeyEvent e;
        e.scanCode = scan;
        e.keysym = ks;
        e.shift = shift;
        e.ctrl = ctrl;
        e.alt = alt;
        e.text = std::move(text);
        return KeyBoxSelection(e);
    };
    EXPECT_EQ(press(67, keysym::kF1, false, false, false, ""), "<f1>");
    EXPECT_EQ(press(67, keysym::kF1, true, true, false, ""), "<af1>");
    EXPECT_EQ(press(96, keysym::kF1 + 11, false, true, false, ""), "<^f12>");
    EXPECT_EQ(press(63, keysym::kKpMultiply, false, false, false, "*"), "<num*>");
    EXPECT_EQ(press(63, keysym::kKpMultiply, false, true, false, "*"), "<^nm*>");
    EXPECT_EQ(press(24, 'q', false, false, true, "q"), "<altq>");
    EXPECT_EQ(press(24, 'q', false, false, false, "q"), "q");
    EXPECT_EQ(press(26, 0xE9, false, false, false, "\xc3\xa9"), "");
}

}  // namespace
}  // namespace qw::keyboard
