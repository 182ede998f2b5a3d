#include "keyboard/key_event.h"

#include <gtest/gtest.h>

namespace qw::keyboard {
namespace {

// X11 keycodes (evdev + 8) of the keys used below.
constexpr uint32_t kQ = 24, kA = 38, k2 = 11, k6 = 15, kMinus = 20, kTabKey = 23, kEnter = 36,
                   kBackspace = 22, kEscKey = 9, kSpace = 65, kUpKey = 111, kKp8 = 80,
                   kKpEnterKey = 104, kF1Key = 67, kKpStar = 63, kE = 26, kAposKey = 48, kDigit1 = 10;

struct Mods {
    bool shift = false, ctrl = false, alt = false, altGr = false;
};
constexpr Mods kNone{}, kShift{true}, kCtrl{false, true}, kAlt{false, false, true},
    kCtrlShift{true, true}, kAltGr{false, false, false, true};

KeyEvent Ev(uint32_t scan, uint32_t ks, Mods m, std::string text, bool numLock = false) {
    KeyEvent e;
    e.scanCode = scan;
    e.keysym = ks;
    e.shift = m.shift;
    e.ctrl = m.ctrl;
    e.alt = m.alt;
    e.altGr = m.altGr;
    e.text = std::move(text);
    e.numLock = numLock;
    return e;
}

std::vector<KeyCode> Codes(KeyTranslator& tr, const KeyEvent& e) {
    TranslateKeyEvent(tr, e);
    std::vector<KeyCode> out;
    while (auto c = ReadKey(tr)) out.push_back(*c);
    return out;
}

struct Case {
    const char* what;
    KeyEvent event;
    std::vector<KeyCode> codes;
};

TEST(KeyEvents, OneCodePerKeyPress) {
    using namespace keysym;
    const Case cases[] = {
        {"letter", Ev(kA, 'a', kNone, "a"), {'a'}},
        {"shifted letter", Ev(kA, 'A', kShift, "A"), {'A'}},
        {"ctrl letter", Ev(kA, 'a', kCtrl, "\x01"), {1}},
        {"ctrl letter without text", Ev(kA, 'a', kCtrl, ""), {1}},
        {"ctrl-shift-Q is alt-Q", Ev(kQ, 'Q', kCtrlShift, "\x11"), {key::kScanBase + 0x10}},
        {"alt-Q", Ev(kQ, 'q', kAlt, "q"), {key::kScanBase + 0x10}},
        {"alt-1", Ev(kDigit1, '1', kAlt, "1"), {key::kAlt1}},
        {"alt-A is the interrupt alias", Ev(kA, 'a', kAlt, "a"), {key::kAltA}},
        {"grey Up", Ev(kUpKey, kUp, kNone, ""), {key::kUp}},
        {"shift grey Up", Ev(kUpKey, kUp, kShift, ""), {key::kShiftUp}},
        {"ctrl grey Up", Ev(kUpKey, kUp, kCtrl, ""), {key::kCtrlUp}},
        {"alt grey Up", Ev(kUpKey, kUp, kAlt, ""), {key::kAltUp}},
        {"keypad 8, Num Lock off", Ev(kKp8, kKpUp, kNone, ""), {key::kKeypadUp}},
        {"keypad 8, Num Lock on", Ev(kKp8, kKp0 + 8, kNone, "8", true), {'8'}},
        {"keypad 5, Num Lock off", Ev(84, kKpBegin, kNone, ""), {key::kKeypadBegin}},
        {"keypad Enter, Num Lock off", Ev(kKpEnterKey, kKpEnter, kNone, "\r"), {key::kKeypadEnter}},
        {"keypad Enter, Num Lock on", Ev(kKpEnterKey, kKpEnter, kNone, "\r", true), {key::kPadEnter}},
        {"keypad *, Num Lock off", Ev(kKpStar, kKpMultiply, kNone, "*"), {key::kNumOperatorBase + '*'}},
        {"keypad *, Num Lock on", Ev(kKpStar, kKpMultiply, kNone, "*", true), {key::kPadOperatorBase + '*'}},
        {"ctrl keypad *", Ev(kKpStar, kKpMultiply, kCtrl, "*"), {key::kCtrlKeypadStar}},
        {"alt keypad /", Ev(106, kKpDivide, kAlt, "/"), {key::kAltKeypadSlash}},
        {"Enter", Ev(kEnter, kReturn, kNone, "\r"), {key::kReturn}},
        {"ctrl Enter", Ev(kEnter, kReturn, kCtrl, "\n"), {key::kCtrlEnter}},
        {"Tab", Ev(kTabKey, kTab, kNone, "\t"), {key::kTab}},
        {"shift Tab", Ev(kTabKey, kIsoLeftTab, kShift, ""), {key::kBackTab}},
        {"ctrl Tab", Ev(kTabKey, kTab, kCtrl, ""), {key::kCtrlTab}},
        {"ctrl shift Tab", Ev(kTabKey, kIsoLeftTab, kCtrlShift, ""), {key::kAltTab}},
        {"Backspace", Ev(kBackspace, kBackSpace, kNone, "\b"), {key::kBackspace}},
        {"shift Backspace", Ev(kBackspace, kBackSpace, kShift, "\b"), {key::kShiftBackspace}},
        {"ctrl Backspace", Ev(kBackspace, kBackSpace, kCtrl, "\x7f"), {key::kCtrlBackspace}},
        {"ctrl shift Backspace", Ev(kBackspace, kBackSpace, kCtrlShift, ""), {key::kAltBackspace}},
        {"Esc", Ev(kEscKey, kEscape, kNone, "\x1b"), {key::kEsc}},
        {"shift Esc", Ev(kEscKey, kEscape, kShift, "\x1b"), {key::kShiftEsc}},
        {"ctrl 2 is one NUL", Ev(k2, '2', kCtrl, ""), {key::kCtrlSpace}},
        {"ctrl shift 2", Ev(k2, '@', kCtrlShift, "\x00"), {key::kCtrlSpace}},
        {"ctrl 6", Ev(k6, '6', kCtrl, ""), {30}},
        {"ctrl -", Ev(kMinus, '-', kCtrl, ""), {31}},
        {"ctrl space", Ev(kSpace, ' ', kCtrl, " "), {key::kCtrlSpace}},
        {"F1", Ev(kF1Key, kF1, kNone, ""), {key::kF1}},
        {"shift F1", Ev(kF1Key, kF1, kShift, ""), {key::kShiftF1}},
        {"ctrl F1", Ev(kF1Key, kF1, kCtrl, ""), {key::kCtrlF1}},
        {"alt F1", Ev(kF1Key, kF1, kAlt, ""), {key::kAltF1}},
        {"F11", Ev(95, kF1 + 10, kNone, ""), {key::kF11}},
        {"ctrl F12", Ev(96, kF1 + 11, kCtrl, ""), {key::kCtrlF12}},
        {"F13", Ev(191, kF1 + 12, kNone, ""), {key::kF13}},
        {"shift F20", Ev(198, kF20, kShift, ""), {key::kShiftF20}},
        {"alt F13 is nothing", Ev(191, kF1 + 12, kAlt, ""), {}},
        {"shift alone", Ev(50, 0xFFE1, kShift, ""), {}},
        {"Num Lock alone", Ev(77, kNumLock, kNone, "", true), {}},
        {"dead key", Ev(kAposKey, 0xFE51, kNone, ""), {}},
        {"AltGr character", Ev(kQ, '@', kAltGr, "@"), {'@'}},
        {"AltGr reported as ctrl-alt", Ev(kE, 0x20AC, {false, true, true, true}, "\xe2\x82\xac"), {0xE2, 0x82, 0xAC}},
        {"accented letter as UTF-8", Ev(kE, 0xE9, kNone, "\xc3\xa9"), {0xC3, 0xA9}},
        {"input method text", Ev(0, 0, kNone, "\xe4\xb8\xad"), {0xE4, 0xB8, 0xAD}},
        {"Pause", Ev(127, kPause, kNone, ""), {key::kPause}},
    };
    for (const auto& c : cases) {
        KeyTranslator tr;
        EXPECT_EQ(Codes(tr, c.event), c.codes) << c.what;
    }
}

TEST(KeyEvents, CtrlAccentComposesTheNextCharacter) {
    KeyTranslator tr;
    EXPECT_TRUE(Codes(tr, Ev(kAposKey, '\'', kCtrl, "")).empty());
    EXPECT_EQ(Codes(tr, Ev(kE, 'e', kNone, "e")), (std::vector<KeyCode>{0xC3, 0xA9}));  // é
    EXPECT_EQ(Codes(tr, Ev(kE, 'e', kNone, "e")), std::vector<KeyCode>{'e'});          // cleared
    // Outside Latin-1 the combining mark composes (dot below on s: U+1E63).
    Codes(tr, Ev(60, '.', kCtrl, ""));
    EXPECT_EQ(Codes(tr, Ev(39, 's', kNone, "s")), (std::vector<KeyCode>{0xE1, 0xB9, 0xA3}));
    // In a code-page keyboard the Latin-1 form is one byte.
    KeyTranslator cp;
    cp.unicode = false;
    Codes(cp, Ev(49, '`', kCtrl, ""));
    EXPECT_EQ(Codes(cp, Ev(kA, 'a', kNone, "a")), std::vector<KeyCode>{0xE0});
    EXPECT_EQ(Codes(cp, Ev(kE, 0x20AC, kAltGr, "\xe2\x82\xac")), std::vector<KeyCode>{0x80});
    // A double-byte code page queues the lead and the trail byte.
    cp.codePage = 932;
    EXPECT_EQ(Codes(cp, Ev(0, 0, kNone, "\xe6\x97\xa5")), (std::vector<KeyCode>{0x93, 0xFA}));
}

TEST(KeyEvents, AccentTable) {
    EXPECT_EQ(ApplyAccent(Accent::kStroke, 'o', true), U"ø");
    EXPECT_EQ(ApplyAccent(Accent::kLigature, 's', true), U"ß");
    EXPECT_EQ(ApplyAccent(Accent::kDiaeresis, ' ', false), U"¨");
    EXPECT_EQ(ApplyAccent(Accent::kBreve, 'a', true), U"ă");
    EXPECT_EQ(ApplyAccent(Accent::kBreve, 'a', false), U"a");
    EXPECT_EQ(ApplyAccent(Accent::kHookAbove, 'q', true), U"q\u0309");  // no precomposed form
}

TEST(KeyEvents, KeyWordQueueDropsWhenFull) {
    KeyTranslator tr;
    for (int i = 0; i < 600; ++i) TranslateKeyEvent(tr, Ev(kA, 'a', kNone, "a"));
    EXPECT_EQ(tr.words.size(), KeyTranslator::kQueueSize);
}

TEST(KeyEvents, KeyWordsToCodes) {
    const std::pair<uint16_t, KeyCode> cases[] = {
        {0x0041, 'A'},
        {0x48E0, key::kUp},
        {0x4800, key::kKeypadUp},
        {0x3B00, key::kF1},
        {0x0DF0, key::kKeypadEnter},
        {0x0DD0, key::kPadEnter},
        {0x2AD0, key::kPadOperatorBase + '*'},
        {0x2AF0, key::kNumOperatorBase + '*'},
        {0x3DE0, key::kF13},
        {0x56E0, key::kShiftF13},
        {0x60E0, key::kCtrlF13},
        {0x1000, key::kScanBase + 0x10},  // Alt-Q
    };
    for (auto [w, c] : cases) EXPECT_EQ(KeyWordToCode(w), c) << std::hex << w;
}

TEST(KeyEvents, LockStateIsKept) {
    KeyTranslator tr;
    KeyEvent e = Ev(kA, 'a', kNone, "a");
    e.capsLock = true;
    e.scrollLock = true;
    TranslateKeyEvent(tr, e);
    EXPECT_TRUE(tr.capsLock);
    EXPECT_TRUE(tr.scrollLock);
    EXPECT_FALSE(tr.numLock);
    tr.words.clear();
    tr.numLockProgrammable = true;
    EXPECT_EQ(Codes(tr, Ev(77, keysym::kNumLock, kNone, "")), std::vector<KeyCode>{key::kNumLock});
}

}  // namespace
}  // namespace qw::keyboard

namespace qw::keyboard {
namespace {

TEST(KeyEvents, X11ModifierState) {
    KeyEvent e;
    ApplyX11State(e, 0x01 | 0x10 | 0x80);
    EXPECT_TRUE(e.shift);
    EXPECT_TRUE(e.numLock);
    EXPECT_TRUE(e.altGr);
    EXPECT_FALSE(e.ctrl);
    EXPECT_FALSE(e.alt);
    EXPECT_FALSE(e.capsLock);
    ApplyX11State(e, 0x02 | 0x04 | 0x08);
    EXPECT_TRUE(e.capsLock && e.ctrl && e.alt);
    EXPECT_FALSE(e.shift || e.numLock || e.altGr);
}

}  // namespace
}  // namespace qw::keyboard
