#include "keyboard/xterm_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/terminal_types.h"
#include "keyboard/descriptor_keys.h"

namespace qw::keyboard {
namespace {

// The bytes xterm sends for each key (its default key translations,
// modifyCursorKeys 2, normal cursor-keys mode), written out by hand.
struct Case {
    const char* name;
    KeyCode code;
    const char* bytes;  // nullptr: the key has no xterm form here
};

constexpr Case kXterm[] = {
    {"Up", key::kUp, "\x1b[A"},
    {"Shift-Up", key::kShiftUp, "\x1b[1;2A"},
    {"Alt-Up", key::kAltUp, "\x1b[1;3A"},
    {"Ctrl-Up", key::kCtrlUp, "\x1b[1;5A"},
    {"Shift-Down", key::kShiftDown, "\x1b[1;2B"},
    {"Ctrl-Down", key::kCtrlDown, "\x1b[1;5B"},
    {"Alt-Right", key::kAltRight, "\x1b[1;3C"},
    {"Ctrl-Right", key::kCtrlRight, "\x1b[1;5C"},
    {"Shift-Left", key::kShiftLeft, "\x1b[1;2D"},
    {"Ctrl-Left", key::kCtrlLeft, "\x1b[1;5D"},
    {"Home", key::kHome, "\x1b[H"},
    {"Shift-Home", key::kShiftHome, "\x1b[1;2H"},
    {"Ctrl-Home", key::kCtrlHome, "\x1b[1;5H"},
    {"Alt-End", key::kAltEnd, "\x1b[1;3F"},
    {"Ctrl-End", key::kCtrlEnd, "\x1b[1;5F"},
    {"Shift-Insert", key::kShiftIns, "\x1b[2;2~"},
    {"Ctrl-Insert", key::kCtrlIns, "\x1b[2;5~"},
    {"Delete", key::kDel, "\x1b[3~"},
    {"Alt-Delete", key::kAltDel, "\x1b[3;3~"},
    {"Ctrl-Delete", key::kCtrlDel, "\x1b[3;5~"},
    {"Shift-PgUp", key::kShiftPgUp, "\x1b[5;2~"},
    {"Ctrl-PgUp", key::kCtrlPgUp, "\x1b[5;5~"},
    {"Alt-PgDn", key::kAltPgDn, "\x1b[6;3~"},
    {"Ctrl-PgDn", key::kCtrlPgDn, "\x1b[6;5~"},
    {"F1", key::kF1, "\x1bOP"},
    {"F4", key::kF4, "\x1bOS"},
    {"Shift-F1", key::kShiftF1, "\x1b[1;2P"},
    {"Ctrl-F2", key::kCtrlF1 + 1, "\x1b[1;5Q"},
    {"Alt-F3", key::kAltF1 + 2, "\x1b[1;3R"},
    {"F5", key::kF5, "\x1b[15~"},
    {"Shift-F5", key::kShiftF1 + 4, "\x1b[15;2~"},
    {"Ctrl-F7", key::kCtrlF1 + 6, "\x1b[18;5~"},
    {"Alt-F8", key::kAltF1 + 7, "\x1b[19;3~"},
    {"Shift-F10", key::kShiftF1 + 9, "\x1b[21;2~"},
    {"F11", key::kF11, "\x1b[23~"},
    {"F12", key::kF12, "\x1b[24~"},
    {"Shift-F11", key::kShiftF11, "\x1b[23;2~"},
    {"Ctrl-F12", key::kCtrlF12, "\x1b[24;5~"},
    {"Alt-F12", key::kAltF12, "\x1b[24;3~"},
    {"Shift-Tab", key::kBackTab, "\x1b[Z"},
    {"Alt-b", key::kScanBase + 0x30, "\x1b" "b"},
    {"Alt-f", key::kAltF, "\x1b" "f"},
    {"Alt-1", key::kAlt1, "\x1b" "1"},
    {"Alt-=", key::kAlt1 + 11, "\x1b="},
    {"Alt-.", key::kScanBase + 0x34, "\x1b."},
    {"Alt-Backspace", key::kAltBackspace, "\x1b\x7f"},
    {"a", 'a', nullptr},
    {"Pause", key::kPause, nullptr},
};

TEST(XtermKeys, EveryModifierFormMatchesXterm) {
    for (const Case& c : kXterm) {
        SCOPED_TRACE(c.name);
        const auto seq = XtermKeySequence(c.code, KeyForms::kXterm, true);
        if (!c.bytes) {
            EXPECT_FALSE(seq.has_value());
            continue;
        }
        ASSERT_TRUE(seq.has_value());
        EXPECT_EQ(std::string(seq->begin(), seq->end()), c.bytes);
    }
}

TEST(XtermKeys, HigherFunctionKeysTakeTheDecCodes) {
    const struct {
        KeyCode code;
        const char* bytes;
    } cases[] = {
        {key::kF13, "\x1b[25~"},          {key::kF13 + 3, "\x1b[29~"},
        {key::kF13 + 7, "\x1b[34~"},      {key::kShiftF13, "\x1b[25;2~"},
        {key::kShiftF20, "\x1b[34;2~"},   {key::kCtrlF13 + 4, "\x1b[31;5~"},
    };
    for (const auto& c : cases) {
        const auto seq = XtermKeySequence(c.code, KeyForms::kXterm, false);
        ASSERT_TRUE(seq.has_value()) << c.bytes + 1;
        EXPECT_EQ(std::string(seq->begin(), seq->end()), c.bytes);
    }
}

TEST(XtermKeys, AltKeysSendNothingWithoutMeta) {
    for (KeyCode code : {KeyCode(key::kScanBase + 0x30), key::kAlt1, key::kAltBackspace, key::kAltTab})
        EXPECT_FALSE(XtermKeySequence(code, KeyForms::kXterm, false).has_value()) << code;
    // Meta follows the keyboard's layout: a key with no character there sends nothing.
    KeyboardLayout none;
    EXPECT_FALSE(XtermKeySequence(key::kScanBase + 0x30, KeyForms::kXterm, true, none).has_value());
}

}  // namespace
}  // namespace qw::keyboard

namespace qw::keyboard {
namespace {

// One capability of a compiled terminfo entry, decoded (\E, ^X, ^?, \\ and the
// octal escapes); empty when the entry lacks it.
std::string TerminfoKey(const std::string& type, const std::string& cap) {
    const std::string cmd = "infocmp -1 -x " + type + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    std::string raw;
    char line[512];
    const std::string prefix = cap + "=";
    while (fgets(line, sizeof line, p)) {
        std::string l(line);
        const size_t at = l.find_first_not_of(" \t");
        if (at != std::string::npos && l.compare(at, prefix.size(), prefix) == 0)
            raw = l.substr(at + prefix.size(), l.rfind(',') - at - prefix.size());
    }
    pclose(p);
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '^' && i + 1 < raw.size()) {
            const char c = raw[++i];
            out += c == '?' ? '\x7f' : static_cast<char>(c & 0x1F);  // ^? is DEL
        } else if (raw[i] == '\\' && i + 1 < raw.size()) {
            const char e = raw[++i];
            if (e == 'E' || e == 'e') out += '\x1b';
            else if (e >= '0' && e <= '7') {
                out += static_cast<char>(std::stoi(raw.substr(i, 3), nullptr, 8));
                i += 2;
            } else out += e;
        } else {
            out += raw[i];
        }
    }
    return out;
}

std::string Sent(KeyCode code, KeyForms forms) {
    const auto seq = XtermKeySequence(code, forms, false);
    return seq ? std::string(seq->begin(), seq->end()) : std::string();
}

// The keys added beyond each type's own table agree with the terminfo entry
// of the name the type gives the host, wherever that entry has the key.
TEST(XtermKeys, AgreeWithTheTerminfoEntriesOfTheTypes) {
    ASSERT_FALSE(TerminfoKey("xterm", "kf1").empty()) << "infocmp or the terminfo database is missing";
    const struct {
        const char* type;
        KeyForms forms;
    } types[] = {{"vt220", KeyForms::kXterm}, {"linux", KeyForms::kLinux}, {"scoansi", KeyForms::kSco},
                 {"at386", KeyForms::kAt386}, {"xterm", KeyForms::kXterm}};
    const struct {
        const char* cap;
        KeyCode code;
    } keys[] = {{"kf11", key::kF11}, {"kf12", key::kF12}, {"kcbt", key::kBackTab}, {"kdch1", key::kDel}};
    int compared = 0;
    for (const auto& t : types)
        for (const auto& k : keys) {
            const std::string want = TerminfoKey(t.type, k.cap);
            if (want.empty()) continue;
            EXPECT_EQ(Sent(k.code, t.forms), want) << t.type << " " << k.cap;
            ++compared;
        }
    EXPECT_GT(compared, 0);
    // The modified cursor and editing keys of the xterm entry.
    const struct {
        const char* cap;
        KeyCode shift, alt, ctrl;
    } modified[] = {
        {"UP", key::kShiftUp, key::kAltUp, key::kCtrlUp},
        {"DN", key::kShiftDown, key::kAltDown, key::kCtrlDown},
        {"LFT", key::kShiftLeft, key::kAltLeft, key::kCtrlLeft},
        {"RIT", key::kShiftRight, key::kAltRight, key::kCtrlRight},
        {"HOM", key::kShiftHome, key::kAltHome, key::kCtrlHome},
        {"END", key::kShiftEnd, key::kAltEnd, key::kCtrlEnd},
        {"IC", key::kShiftIns, key::kAltIns, key::kCtrlIns},
        {"DC", key::kShiftDel, key::kAltDel, key::kCtrlDel},
        {"PRV", key::kShiftPgUp, key::kAltPgUp, key::kCtrlPgUp},
        {"NXT", key::kShiftPgDn, key::kAltPgDn, key::kCtrlPgDn},
    };
    for (const auto& m : modified) {
        const std::string cap = std::string("k") + m.cap;
        EXPECT_EQ(Sent(m.shift, KeyForms::kXterm), TerminfoKey("xterm", cap)) << cap;
        EXPECT_EQ(Sent(m.alt, KeyForms::kXterm), TerminfoKey("xterm", cap + "3")) << cap;
        EXPECT_EQ(Sent(m.ctrl, KeyForms::kXterm), TerminfoKey("xterm", cap + "5")) << cap;
    }
}

// The program's own types send DEL for Delete, as their terminfo entry
// (packaging/terminfo/quill.ti) says; the other keys are the xterm forms.
TEST(XtermKeys, NativeTypesKeepDelForDelete) {
    EXPECT_EQ(KeyFormsOf(engine::kEmulationNative), KeyForms::kNative);
    EXPECT_EQ(Sent(key::kDel, KeyForms::kNative), "\x7f");
    EXPECT_EQ(Sent(key::kCtrlDel, KeyForms::kNative), "\x1b[3;5~");
    EXPECT_EQ(Sent(key::kF11, KeyForms::kNative), "\x1b[23~");
}

TEST(XtermKeys, OtherTypesGetNone) {
    EXPECT_EQ(Sent(key::kF11, KeyForms::kNone), "");
    EXPECT_EQ(Sent(key::kBackTab, KeyForms::kNone), "");
    EXPECT_EQ(KeyFormsOf(engine::kEmulationOther), KeyForms::kNone);
    EXPECT_EQ(KeyFormsOf(engine::kEmulationVt), KeyForms::kXterm);
}

}  // namespace
}  // namespace qw::keyboard
