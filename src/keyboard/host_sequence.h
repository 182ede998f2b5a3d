#pragma once
// What a key sends to the host for the current terminal type.
//
// The emulation owns the terminal types and their modes; it describes the
// current one to the keyboard with TerminalKeys: the type's default key
// table (from its descriptor: up to 5 bytes per key, keyed by key code), the
// cursor-keys mode set by the host, and the Backspace character (the
// BACKSPACE setting, which the host may change). The emulation keeps one
// TerminalKeys up to date and the keyboard reads it; DescriptorKeys
// (descriptor_keys.h) gives a descriptor's table.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "keyboard/key_codes.h"
#include "keyboard/xterm_keys.h"

namespace qw::keyboard {

// Up to 8 bytes, as long as the longest descriptor pattern.
struct KeySequence {
    KeyCode code = 0;
    uint8_t length = 0;
    uint8_t bytes[8] = {};
};

struct TerminalKeys {
    std::span<const KeySequence> table;  // the type's default keys
    bool applicationCursorKeys = false;  // the host's ESC [ ? 1 h
    uint8_t backspace = 8;               // 8 or 127
    // The ANSI types: keys the table lacks take the xterm forms
    // (xterm_keys.h); altSendsEsc is the "Alt sends ESC (Meta)" setting.
    KeyForms forms = KeyForms::kNone;
    bool altSendsEsc = false;
    const KeyboardLayout* layout = nullptr;  // the Meta characters; null: US
};

// The table entry for exactly this code, or nullptr.
const KeySequence* FindKeySequence(const TerminalKeys& terminal, KeyCode code);
// True when the code (or the generic key it stands for) is in the table.
bool InKeyTable(const TerminalKeys& terminal, KeyCode code);

// HostSequence: Backspace sends the Backspace character, 259 one NUL byte;
// a key in the table its sequence, where ESC O x (x below 'P') becomes
// ESC [ x while the cursor keys are in normal mode; Shift-Backspace DEL;
// a key the table lacks its xterm form (`forms`); other extended keys
// nothing; a character key its character. A keypad key
// that is not in the table is looked up as the key it stands for (keypad
// Up as Up, keypad Enter as Return), so that it is never dead.
std::vector<uint8_t> HostSequence(const TerminalKeys& terminal, KeyCode code);

}  // namespace qw::keyboard
