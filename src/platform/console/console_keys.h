#pragma once
// The outer terminal's keys as the keyboard layer's key events.
//
// The curses input decoder turns the byte sequences of the outer terminal
// into characters and key codes by its terminfo entry; here each becomes the
// KeyEvent a window would have delivered for the same key on a PC keyboard:
// an X11 keysym, the modifiers, the text, and the scan code of the main-block
// key (which the Alt and Ctrl-Shift rules of the translation look at).
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "keyboard/key_event.h"

namespace qw::platform::console {

// One input from the decoder: a character, or a key code of the decoder's
// (a function, cursor or editing key). `alt` when an ESC came just before it
// or the outer terminal set the eighth bit for Meta.
struct ConsoleInput {
    bool isKeyCode = false;
    uint32_t value = 0;
    bool alt = false;
};

// What a decoder key code stands for.
struct NamedKey {
    uint32_t keysym = 0;
    bool shift = false, ctrl = false, alt = false;
};
using KeyCodeTable = std::unordered_map<int, NamedKey>;

// The key codes the decoder always has (arrows, editing keys, keypad corners,
// F1-F60 with the usual Shift, Ctrl, Ctrl-Shift and Alt groups of twelve).
KeyCodeTable StandardKeyCodes();

// The terminfo names of the modified cursor and editing keys ("kUP5" is Ctrl
// and Up) with what they stand for; the decoder gives each a code of its
// own, which the front end looks up once the terminal is open.
struct ExtendedKeyName {
    std::string name;
    NamedKey key;
};
std::vector<ExtendedKeyName> ExtendedKeyNames();

// The X11 keycode (evdev code + 8) of the US-layout main-block key that types
// `c`, or 0.
uint32_t ScanCodeOf(char32_t c);

// The key event for one input; nullopt for a code the table does not know.
std::optional<keyboard::KeyEvent> ToKeyEvent(const ConsoleInput& in, const KeyCodeTable& codes);

}  // namespace qw::platform::console
