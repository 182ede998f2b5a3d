#pragma once
// Key events from the window, and their translation into key codes.
//
// The window fills one KeyEvent per key press from its toolkit event (on X11
// through Qt: nativeScanCode() is the X11 keycode, nativeVirtualKey() the
// keysym, text() what the layout or input method produced). Input-method
// commits arrive as events with no keysym and the committed text. The
// translation follows the PC keyboard the key codes come from: it yields key
// words (scan code in the high byte; in the low byte a character or a marker
// for extended, grey and keypad keys) in the window's key word queue, and
// ReadKey turns each word into a key code. A key press gives exactly one key
// (a character outside ASCII is queued as its UTF-8 or code-page bytes, one
// word each); modifier and lock keys alone, dead keys and accent selections
// give none.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/key_codes.h"

namespace qw::keyboard {

// X11 keysyms the translation looks at.
namespace keysym {
constexpr uint32_t kBackSpace = 0xFF08, kTab = 0xFF09, kReturn = 0xFF0D, kPause = 0xFF13,
                   kScrollLock = 0xFF14, kEscape = 0xFF1B, kHome = 0xFF50, kLeft = 0xFF51,
                   kUp = 0xFF52, kRight = 0xFF53, kDown = 0xFF54, kPrior = 0xFF55, kNext = 0xFF56,
                   kEnd = 0xFF57, kBegin = 0xFF58, kInsert = 0xFF63, kBreak = 0xFF6B,
                   kNumLock = 0xFF7F, kKpSpace = 0xFF80, kKpTab = 0xFF89, kKpEnter = 0xFF8D,
                   kKpHome = 0xFF95, kKpLeft = 0xFF96, kKpUp = 0xFF97, kKpRight = 0xFF98,
                   kKpDown = 0xFF99, kKpPrior = 0xFF9A, kKpNext = 0xFF9B, kKpEnd = 0xFF9C,
                   kKpBegin = 0xFF9D, kKpInsert = 0xFF9E, kKpDelete = 0xFF9F, kKpMultiply = 0xFFAA,
                   kKpAdd = 0xFFAB, kKpSeparator = 0xFFAC, kKpSubtract = 0xFFAD,
                   kKpDecimal = 0xFFAE, kKpDivide = 0xFFAF, kKp0 = 0xFFB0, kKp9 = 0xFFB9,
                   kKpEqual = 0xFFBD, kF1 = 0xFFBE, kF20 = 0xFFD1, kDelete = 0xFFFF,
                   kIsoLeftTab = 0xFE20;
}  // namespace keysym

struct KeyEvent {
    uint32_t scanCode = 0;  // X11 keycode (Linux evdev code + 8); 0 = none
    uint32_t keysym = 0;    // X11 keysym; 0 = none (input-method text)
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool altGr = false;     // AltGr (ISO level 3): the text is the character
    bool autoRepeat = false;
    std::string text;       // UTF-8 text the layout or input method produced
    // Lock-key state after the event (from XKB).
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;
};

// The accents Ctrl with an accent character selects for the next character.
enum class Accent : uint8_t {
    kNone = 0, kGrave, kAcute, kCircumflex, kDiaeresis, kCedilla, kTilde,
    kLigature, kStroke, kDotBelow, kHookAbove, kBreve,
};

struct KeyTranslator {
    static constexpr size_t kQueueSize = 511;
    std::deque<uint16_t> words;  // the key word queue; full: new words are dropped
    Accent pendingAccent = Accent::kNone;
    bool unicode = true;               // queue characters as UTF-8 (else code-page bytes)
    bool numLockProgrammable = false;  // Num Lock gives the key nLok
    // The keyboard layout's ANSI code page, used when `unicode` is false.
    uint32_t codePage = 1252;
    bool capsLock = false, numLock = false, scrollLock = false;
};

// Fills the modifier and lock fields from an X11 modifier state (the
// nativeModifiers of a Qt key event on X11): Shift, Lock (Caps Lock),
// Control, Mod1 (Alt), Mod2 (Num Lock), Mod5 (AltGr, ISO level 3). Scroll
// Lock has no modifier bit; the window reads it from the XKB indicators.
void ApplyX11State(KeyEvent& ev, uint32_t state);

// Translates one key press into key words (appended to tr.words).
void TranslateKeyEvent(KeyTranslator& tr, const KeyEvent& ev);

// Turns the next key word into a key code; nullopt when the queue is empty.
std::optional<KeyCode> ReadKey(KeyTranslator& tr);
KeyCode KeyWordToCode(uint16_t word);

// An accent applied to a character: its ISO 8859-1 form, else (with
// `unicode`) the character composed with the accent's combining mark. Returns
// the characters to type (the base and the mark when they do not compose).
std::u32string ApplyAccent(Accent accent, char32_t c, bool unicode);

}  // namespace qw::keyboard
