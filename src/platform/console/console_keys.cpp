#include "platform/console/console_keys.h"

#include "text/utf8.h"

#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

namespace qw::platform::console {

namespace ks = keyboard::keysym;

KeyCodeTable StandardKeyCodes() {
    KeyCodeTable t = {
        {KEY_UP, {ks::kUp}},          {KEY_DOWN, {ks::kDown}},       {KEY_LEFT, {ks::kLeft}},
        {KEY_RIGHT, {ks::kRight}},    {KEY_HOME, {ks::kHome}},       {KEY_END, {ks::kEnd}},
        {KEY_PPAGE, {ks::kPrior}},    {KEY_NPAGE, {ks::kNext}},      {KEY_IC, {ks::kInsert}},
        {KEY_DC, {ks::kDelete}},      {KEY_BACKSPACE, {ks::kBackSpace}}, {KEY_BEG, {ks::kBegin}},
        {KEY_BREAK, {ks::kBreak}},    {KEY_ENTER, {ks::kKpEnter}},   {KEY_A1, {ks::kKpHome}},
        {KEY_A3, {ks::kKpPrior}},     {KEY_B2, {ks::kKpBegin}},      {KEY_C1, {ks::kKpEnd}},
        {KEY_C3, {ks::kKpNext}},      {KEY_BTAB, {ks::kIsoLeftTab, true}},
        {KEY_SR, {ks::kUp, true}},    {KEY_SF, {ks::kDown, true}},   {KEY_SLEFT, {ks::kLeft, true}},
        {KEY_SRIGHT, {ks::kRight, true}}, {KEY_SHOME, {ks::kHome, true}}, {KEY_SEND, {ks::kEnd, true}},
        {KEY_SPREVIOUS, {ks::kPrior, true}}, {KEY_SNEXT, {ks::kNext, true}}, {KEY_SIC, {ks::kInsert, true}},
        {KEY_SDC, {ks::kDelete, true}},
    };
    // Terminals number the modified function keys in groups of twelve:
    // plain, Shift, Ctrl, Ctrl-Shift, Alt.
    for (int n = 1; n <= 60; ++n) {
        const int group = (n - 1) / 12;
        NamedKey k{uint32_t(ks::kF1 + (n - 1) % 12)};
        k.shift = group == 1 || group == 3;
        k.ctrl = group == 2 || group == 3;
        k.alt = group == 4;
        t[KEY_F(n)] = k;
    }
    return t;
}

std::vector<ExtendedKeyName> ExtendedKeyNames() {
    struct Base {
        const char* name;
        uint32_t keysym;
    };
    static constexpr Base kBases[] = {
        {"kUP", ks::kUp},    {"kDN", ks::kDown},   {"kLFT", ks::kLeft}, {"kRIT", ks::kRight}, {"kHOM", ks::kHome},
        {"kEND", ks::kEnd},  {"kNXT", ks::kNext},  {"kPRV", ks::kPrior}, {"kIC", ks::kInsert}, {"kDC", ks::kDelete},
    };
    std::vector<ExtendedKeyName> out;
    for (const Base& b : kBases) {
        // Without a number the name is the Shift form (kLFT and the others
        // are standard key codes already; kUP and kDN are not).
        out.push_back({b.name, {b.keysym, true}});
        // The number is 1 + Shift 1 + Alt 2 + Ctrl 4.
        for (int m = 2; m <= 8; ++m) {
            const int bits = m - 1;
            const NamedKey key{b.keysym, (bits & 1) != 0, (bits & 4) != 0, (bits & 2) != 0};
            out.push_back({std::string(b.name) + char('0' + m), key});
        }
    }
    return out;
}

namespace {

// The US-layout main-block key that types a character, and whether Shift is
// down for it.
struct MainKey {
    uint32_t scanCode = 0;
    bool shifted = false;
};

MainKey MainBlockKey(char32_t c) {
    // Evdev codes of the rows; the X11 keycode is 8 more.
    static constexpr const char* kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
    static constexpr const char* kShifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "ZXCVBNM<>?"};
    static constexpr int kFirst[] = {2, 16, 30, 44};
    if (c == ' ') return {57 + 8, false};
    if (c == '\\' || c == '|') return {43 + 8, c == '|'};
    for (int r = 0; r < 4; ++r)
        for (int i = 0; kRows[r][i]; ++i) {
            if (c == char32_t(kRows[r][i])) return {uint32_t(kFirst[r] + i + 8), false};
            if (c == char32_t(kShifted[r][i])) return {uint32_t(kFirst[r] + i + 8), true};
        }
    return {};
}

}  // namespace

uint32_t ScanCodeOf(char32_t c) { return MainBlockKey(c).scanCode; }

namespace {

keyboard::KeyEvent CharacterKey(char32_t c, bool ctrl) {
    keyboard::KeyEvent k;
    k.keysym = (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF) ? c : 0x01000000 + c;
    k.ctrl = ctrl;
    const MainKey key = MainBlockKey(c);
    k.scanCode = key.scanCode;
    k.shift = key.shifted;
    k.text = text::Utf8(c);
    return k;
}

// A control character: the key that types it with Ctrl.
keyboard::KeyEvent ControlKey(uint32_t c) {
    keyboard::KeyEvent k;
    auto special = [&](uint32_t keysym, std::string text) {
        k.keysym = keysym;
        k.text = std::move(text);
        return k;
    };
    switch (c) {
        case 9: return special(ks::kTab, "\t");
        case 13: return special(ks::kReturn, "\r");
        case 27: return special(ks::kEscape, "\x1b");
        case 127: return special(ks::kBackSpace, "");
        default: break;
    }
    // Ctrl-Space (NUL), Ctrl-\ ] and, as on the PC keyboard, Ctrl-6 for RS
    // and Ctrl-- for US (Ctrl-^ would choose an accent).
    char32_t base = c == 0 ? U' ' : c == 28 ? U'\\' : c == 29 ? U']' : c == 30 ? U'6' : c == 31 ? U'-'
                                                                                      : char32_t('a' + c - 1);
    k = CharacterKey(base, true);
    k.shift = false;
    k.text = c == 0 ? " " : std::string(1, char(c));
    return k;
}

}  // namespace

std::optional<keyboard::KeyEvent> ToKeyEvent(const ConsoleInput& in, const KeyCodeTable& codes) {
    keyboard::KeyEvent k;
    if (in.isKeyCode) {
        auto it = codes.find(int(in.value));
        if (it == codes.end()) return std::nullopt;
        k.keysym = it->second.keysym;
        k.shift = it->second.shift;
        k.ctrl = it->second.ctrl;
        k.alt = it->second.alt;
    } else if (in.value < 0x20 || in.value == 127) {
        k = ControlKey(in.value);
    } else if (in.value > 0x10FFFF || (in.value >= 0xD800 && in.value <= 0xDFFF)) {
        return std::nullopt;
    } else {
        k = CharacterKey(in.value, false);
    }
    k.alt = k.alt || in.alt;
    return k;
}

}  // namespace qw::platform::console
