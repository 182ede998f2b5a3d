#include "keyboard/key_event.h"

#include "platform/codepage.h"
#include "text/composition.h"
#include "text/utf8.h"

namespace qw::keyboard {

namespace {

// Linux evdev codes (PC set-1 scan codes) of the main-block keys used here.
constexpr unsigned kScan2 = 3, kScan6 = 7, kScanMinus = 12, kScanBackspace = 14,
                   kScanQ = 0x10, kScanSlash = 0x35, kScanKeypadHome = 0x47, kScanKeypadDel = 0x53;
// The BIOS scan codes of F3 and of its Shift and Ctrl forms (F3 .. F10 follow).
constexpr unsigned kScanF3 = 0x3D, kScanShiftF3 = 0x56, kScanCtrlF3 = 0x60;

constexpr uint8_t kExtended = 0x00, kGrey = 0xE0, kNumKey = 0xF0, kPadKey = 0xD0;

uint16_t Word(unsigned scan, uint8_t low) { return static_cast<uint16_t>((scan & 0xFF) << 8 | low); }
uint16_t ExtendedWord(KeyCode code) { return Word(code - key::kScanBase, kExtended); }

void Queue(KeyTranslator& tr, uint16_t word) {
    if (tr.words.size() < KeyTranslator::kQueueSize) tr.words.push_back(word);
}

bool IsModifierOrLock(uint32_t ks) {
    return (ks >= 0xFFE1 && ks <= 0xFFEE) ||  // Shift, Control, Caps/Shift Lock, Meta, Alt, Super, Hyper
           (ks >= 0xFE01 && ks <= 0xFE0F) ||  // ISO level and group shifts
           ks == 0xFF7E ||                    // Mode_switch
           ks == keysym::kScrollLock || ks == keysym::kNumLock;
}

bool IsDeadKey(uint32_t ks) { return ks >= 0xFE50 && ks <= 0xFE93; }

// The character a keysym stands for (Latin-1 keysyms and Unicode keysyms).
char32_t KeysymChar(uint32_t ks) {
    if ((ks >= 0x20 && ks <= 0x7E) || (ks >= 0xA0 && ks <= 0xFF)) return ks;
    if (ks >= 0x01000100 && ks <= 0x0110FFFF) return ks - 0x01000000;
    return 0;
}

// Ctrl with these characters selects an accent.
Accent AccentOf(char32_t c) {
    switch (c) {
        case '`': return Accent::kGrave;
        case '\'': return Accent::kAcute;
        case '^': return Accent::kCircumflex;
        case ':': return Accent::kDiaeresis;
        case ',': return Accent::kCedilla;
        case '~': return Accent::kTilde;
        case '&': return Accent::kLigature;
        case '/': return Accent::kStroke;
        case '.': return Accent::kDotBelow;
        case '?': return Accent::kHookAbove;
        case '(': return Accent::kBreve;
        default: return Accent::kNone;
    }
}

// The key table of the cursor, editing and function keys: Normal, Shift,
// Ctrl and Alt codes (0 = left to the character).
struct TableRow {
    uint32_t keysym;
    uint32_t keypadKeysym;  // the same key on the keypad with Num Lock off
    KeyCode normal, shift, ctrl, alt;
};
constexpr TableRow kTable[] = {
    {keysym::kTab, 0, 0, 0, key::kCtrlTab, key::kAltTab},
    {keysym::kUp, keysym::kKpUp, key::kUp, key::kShiftUp, key::kCtrlUp, key::kAltUp},
    {keysym::kDown, keysym::kKpDown, key::kDown, key::kShiftDown, key::kCtrlDown, key::kAltDown},
    {keysym::kLeft, keysym::kKpLeft, key::kLeft, key::kShiftLeft, key::kCtrlLeft, key::kAltLeft},
    {keysym::kRight, keysym::kKpRight, key::kRight, key::kShiftRight, key::kCtrlRight, key::kAltRight},
    {keysym::kPrior, keysym::kKpPrior, key::kPgUp, key::kShiftPgUp, key::kCtrlPgUp, key::kAltPgUp},
    {keysym::kNext, keysym::kKpNext, key::kPgDn, key::kShiftPgDn, key::kCtrlPgDn, key::kAltPgDn},
    {keysym::kHome, keysym::kKpHome, key::kHome, key::kShiftHome, key::kCtrlHome, key::kAltHome},
    {keysym::kEnd, keysym::kKpEnd, key::kEnd, key::kShiftEnd, key::kCtrlEnd, key::kAltEnd},
    {keysym::kInsert, keysym::kKpInsert, key::kIns, key::kShiftIns, key::kCtrlIns, key::kAltIns},
    {keysym::kDelete, keysym::kKpDelete, key::kDel, key::kShiftDel, key::kCtrlDel, key::kAltDel},
    {0, keysym::kKpBegin, key::kKeypadBegin, 0, 0, 0},
    {keysym::kEscape, 0, 0, key::kShiftEsc, 0, 0},
    {keysym::kPause, 0, key::kPause, 0, 0, 0},
};

KeyCode FunctionKeyCode(unsigned n, bool shift, bool ctrl, bool alt) {
    if (n <= 10) {
        const KeyCode base = alt ? key::kAltF1 : shift ? key::kShiftF1 : ctrl ? key::kCtrlF1 : key::kF1;
        return static_cast<KeyCode>(base + n - 1);
    }
    if (n <= 12) {
        const bool f11 = n == 11;
        if (alt) return f11 ? key::kAltF11 : key::kAltF12;
        if (shift) return f11 ? key::kShiftF11 : key::kShiftF12;
        if (ctrl) return f11 ? key::kCtrlF11 : key::kCtrlF12;
        return f11 ? key::kF11 : key::kF12;
    }
    if (alt) return 0;
    if (shift) return n == 20 ? key::kShiftF20 : static_cast<KeyCode>(key::kShiftF13 + n - 13);
    if (ctrl) return static_cast<KeyCode>(key::kCtrlF13 + n - 13);
    return static_cast<KeyCode>(key::kF13 + n - 13);
}

// The Alt code of a main-block key: its scan code for the letters and
// punctuation, the program's own for the digit row.
KeyCode AltCode(unsigned scan) {
    const bool digitRow = scan >= kScanDigit1 && scan <= kScanEquals;
    return digitRow || (scan >= kScanQ && scan <= kScanSlash) ? AltKeyCode(scan) : 0;
}

// Queues a character (after the pending accent).
void QueueCharacter(KeyTranslator& tr, char32_t c) {
    const Accent accent = tr.pendingAccent;
    tr.pendingAccent = Accent::kNone;
    for (char32_t ch : ApplyAccent(accent, c, tr.unicode)) {
        if (ch < 0x80 || tr.unicode) {
            for (char b : text::Utf8(ch))
                if (b) Queue(tr, static_cast<uint8_t>(b));
            continue;
        }
        // The keyboard's code page: one byte, or a lead and a trail byte.
        const auto bytes = platform::WideToMultiByte(tr.codePage, text::Utf16(ch));
        if (!bytes) continue;
        for (char b : bytes->bytes)
            if (b) Queue(tr, static_cast<uint8_t>(b));
    }
}

// The character message: a key that the key-down rules left alone.
void CharacterMessage(KeyTranslator& tr, const KeyEvent& ev, unsigned scan, bool ctrl, bool alt) {
    const uint32_t ks = ev.keysym;
    std::u32string text = text::DecodeUtf8(ev.text, false);
    if (text.empty()) {
        if (ks == keysym::kBackSpace) text = U"\b";
        else if (ks == keysym::kReturn || ks == keysym::kKpEnter) text = U"\r";
        else if (ks == keysym::kTab || ks == keysym::kIsoLeftTab) text = U"\t";
        else if (ks == keysym::kEscape) text = U"\x1b";
        else if (ks >= keysym::kKp0 && ks <= keysym::kKp9) text = std::u32string(1, U'0' + (ks - keysym::kKp0));
        else if (char32_t c = KeysymChar(ks)) text = std::u32string(1, c);
    }
    if (text.empty()) return;
    // Ctrl turns letters and @ [ \ ] ^ _ into control characters when the
    // toolkit has not done so already.
    if (ctrl && text.size() == 1) {
        const char32_t c = text[0];
        if ((c >= '@' && c <= '_') || (c >= 'a' && c <= 'z')) text[0] = c & 0x1F;
    }
    const char32_t c = text[0];
    const bool single = text.size() == 1;
    if (single && ks == keysym::kBackSpace) {
        tr.pendingAccent = Accent::kNone;
        if (ctrl && !ev.shift) return Queue(tr, ExtendedWord(key::kCtrlBackspace));
        return Queue(tr, ExtendedWord(ev.shift ? key::kShiftBackspace : key::kBackspace));
    }
    if (single && ctrl && ev.shift && !(c >= 29 && c <= 31) && AltCode(scan)) {
        tr.pendingAccent = Accent::kNone;
        return Queue(tr, Word(scan, kExtended));  // Ctrl-Shift-letter is Alt-letter
    }
    if (single && (ks == keysym::kReturn || ks == keysym::kKpEnter)) {
        tr.pendingAccent = Accent::kNone;
        if (ctrl) return Queue(tr, ExtendedWord(key::kCtrlEnter));
        if (ks == keysym::kKpEnter) {
            if (alt) return Queue(tr, ExtendedWord(key::kAltKeypadEnter));
            return Queue(tr, Word(key::kReturn, tr.numLock ? kPadKey : kNumKey));
        }
        return Queue(tr, key::kReturn);
    }
    if (single && c == ' ' && ctrl && !alt) {
        tr.pendingAccent = Accent::kNone;
        return Queue(tr, ExtendedWord(key::kCtrlSpace));
    }
    if (single && (ks == keysym::kIsoLeftTab || (c == '\t' && ev.shift))) {
        tr.pendingAccent = Accent::kNone;
        return Queue(tr, ExtendedWord(key::kBackTab));
    }
    if (single && alt && !ctrl) {
        if (const KeyCode code = AltCode(scan)) {
            tr.pendingAccent = Accent::kNone;
            return Queue(tr, ExtendedWord(code));
        }
    }
    for (char32_t ch : text) QueueCharacter(tr, ch);
}

}  // namespace

std::u32string ApplyAccent(Accent accent, char32_t c, bool unicode) {
    struct Form {
        Accent accent;
        const char32_t* from;
        const char32_t* to;
    };
    static const Form kLatin1[] = {
        {Accent::kGrave, U"AEIOUaeiou", U"ÀÈÌÒÙàèìòù"},
        {Accent::kAcute, U"AEIOUaeiouDd", U"ÁÉÍÓÚáéíóúÐð"},
        {Accent::kCircumflex, U"AEIOUaeiou", U"ÂÊÎÔÛâêîôû"},
        {Accent::kDiaeresis, U"AEIOUaeiouy ", U"ÄËÏÖÜäëïöüÿ¨"},
        {Accent::kCedilla, U"Cc ", U"Çç¸"},
        {Accent::kTilde, U"ANOano", U"ÃÑÕãñõ"},
        {Accent::kLigature, U"Aas", U"Ææß"},
        {Accent::kStroke, U"Oo", U"Øø"},
    };
    // Combining marks of accents 1-11 (none for the ligature and the stroke).
    static const char32_t kMarks[] = {0,      0x0300, 0x0301, 0x0302, 0x0308, 0x0327,
                                      0x0303, 0,      0,      0x0323, 0x0309, 0x0306};
    if (accent == Accent::kNone) return std::u32string(1, c);
    for (const auto& f : kLatin1) {
        if (f.accent != accent) continue;
        for (size_t i = 0; f.from[i]; ++i)
            if (f.from[i] == c) return std::u32string(1, f.to[i]);
    }
    const char32_t mark = kMarks[static_cast<int>(accent)];
    if (!unicode || mark == 0) return std::u32string(1, c);
    if (auto composed = text::ComposePair(c, mark)) return std::u32string(1, *composed);
    return std::u32string{c, mark};
}

void ApplyX11State(KeyEvent& ev, uint32_t state) {
    ev.shift = state & 0x01;
    ev.capsLock = state & 0x02;
    ev.ctrl = state & 0x04;
    ev.alt = state & 0x08;
    ev.numLock = state & 0x10;
    ev.altGr = state & 0x80;
}

void TranslateKeyEvent(KeyTranslator& tr, const KeyEvent& ev) {
    tr.capsLock = ev.capsLock;
    tr.numLock = ev.numLock;
    tr.scrollLock = ev.scrollLock;
    const uint32_t ks = ev.keysym;
    const unsigned scan = ev.scanCode >= 8 ? ev.scanCode - 8 : 0;
    if (ks == keysym::kNumLock && tr.numLockProgrammable) return Queue(tr, ExtendedWord(key::kNumLock));
    if (IsModifierOrLock(ks)) return;
    if (IsDeadKey(ks) && ev.text.empty()) return;  // the input method composes
    if (ev.altGr && !ev.text.empty()) {
        for (char32_t c : text::DecodeUtf8(ev.text, false)) QueueCharacter(tr, c);
        return;
    }
    const bool ctrl = ev.ctrl, alt = ev.alt, shift = ev.shift;

    // 1. Ctrl with an accent character: the accent for the next character.
    if (ctrl && !alt) {
        char32_t typed = KeysymChar(ks);
        if (!typed) {
            const std::u32string t = text::DecodeUtf8(ev.text, false);
            if (t.size() == 1 && t[0] >= 32) typed = t[0];
        }
        if (const Accent a = AccentOf(typed); a != Accent::kNone) {
            tr.pendingAccent = a;
            return;
        }
    }
    // 2. Ctrl-2 is NUL, Ctrl-6 RS, Ctrl-- US.
    const bool key2 = scan == kScan2 || (scan == 0 && ks == '2');
    if (ctrl && !alt && key2) return Queue(tr, ExtendedWord(key::kCtrlSpace));
    if (ctrl && !shift && !alt) {
        if (scan == kScan6 || (scan == 0 && ks == '6')) return QueueCharacter(tr, 30);
        if (scan == kScanMinus || (scan == 0 && ks == '-')) return QueueCharacter(tr, 31);
    }
    // 3. Ctrl-Shift-Backspace is Alt-Backspace.
    if (ctrl && shift && !alt && (ks == keysym::kBackSpace || scan == kScanBackspace))
        return Queue(tr, ExtendedWord(key::kAltBackspace));
    // 4. The keypad operator keys.
    struct Operator {
        uint32_t keysym;
        char c;
        KeyCode ctrlCode;
    };
    static constexpr Operator kOperators[] = {
        {keysym::kKpMultiply, '*', key::kCtrlKeypadStar}, {keysym::kKpAdd, '+', key::kCtrlKeypadPlus},
        {keysym::kKpSubtract, '-', key::kCtrlKeypadMinus}, {keysym::kKpDecimal, '.', key::kCtrlKeypadPoint},
        {keysym::kKpDivide, '/', key::kCtrlKeypadSlash},   {keysym::kKpSeparator, ',', 0},
    };
    for (const auto& op : kOperators) {
        if (ks != op.keysym) continue;
        if (ctrl && op.ctrlCode) return Queue(tr, ExtendedWord(op.ctrlCode));
        if (alt && op.c == '/') return Queue(tr, ExtendedWord(key::kAltKeypadSlash));
        return Queue(tr, Word(static_cast<uint8_t>(op.c), tr.numLock ? kPadKey : kNumKey));
    }
    // 5. The key table: function, cursor and editing keys.
    const bool altColumn = alt || (ctrl && shift);
    if (ks >= keysym::kF1 && ks <= keysym::kF20) {
        const KeyCode code = FunctionKeyCode(ks - keysym::kF1 + 1, shift, ctrl, altColumn);
        if (code) Queue(tr, ExtendedWord(code));
        return;
    }
    const uint32_t tableKs = ks == keysym::kIsoLeftTab ? keysym::kTab : ks;
    for (const auto& row : kTable) {
        const bool grey = row.keysym && tableKs == row.keysym;
        const bool keypad = row.keypadKeysym && tableKs == row.keypadKeysym;
        if (!grey && !keypad) continue;
        const KeyCode code = altColumn ? row.alt : shift ? row.shift : ctrl ? row.ctrl : row.normal;
        if (code == 0) break;  // left to the character
        if (code == key::kPause || code == key::kKeypadBegin) return Queue(tr, ExtendedWord(code));
        return Queue(tr, Word(code - key::kScanBase, grey ? kGrey : kExtended));
    }
    // The character message.
    CharacterMessage(tr, ev, scan, ctrl, alt);
}

KeyCode KeyWordToCode(uint16_t word) {
    const unsigned s = word >> 8, low = word & 0xFF;
    if (s == 0) return static_cast<KeyCode>(low);
    switch (low) {
        case kGrey:
            // Grey F3 .. F10 (plain, Shift, Ctrl) are F13 .. F20.
            if (s >= kScanF3 && s < kScanF3 + 8) return static_cast<KeyCode>(key::kF13 + (s - kScanF3));
            if (s >= kScanShiftF3 && s < kScanShiftF3 + 8)
                return static_cast<KeyCode>(key::kShiftF13 + (s - kScanShiftF3));
            if (s >= kScanCtrlF3 && s < kScanCtrlF3 + 8)
                return static_cast<KeyCode>(key::kCtrlF13 + (s - kScanCtrlF3));
            return static_cast<KeyCode>(key::kScanBase + s);
        case kNumKey:
            return static_cast<KeyCode>(key::kNumOperatorBase + s);
        case kPadKey:
            return static_cast<KeyCode>(s == key::kReturn ? key::kPadEnter : key::kPadOperatorBase + s);
        case kExtended:
            if (s >= kScanKeypadHome && s <= kScanKeypadDel)
                return static_cast<KeyCode>(key::kKeypadHome + (s - kScanKeypadHome));
            return static_cast<KeyCode>(key::kScanBase + s);
        default:
            return static_cast<KeyCode>(low);
    }
}

std::optional<KeyCode> ReadKey(KeyTranslator& tr) {
    while (!tr.words.empty()) {
        const uint16_t w = tr.words.front();
        tr.words.pop_front();
        if (const KeyCode c = KeyWordToCode(w)) return c;
    }
    return std::nullopt;
}

}  // namespace qw::keyboard
