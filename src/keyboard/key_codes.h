#pragma once
// Key codes: every keystroke becomes one 16-bit code in the tradition of the
// PC BIOS keyboard. 1-255 are character keys (1-31 control characters,
// 9 Tab, 13 Return, 27 Esc); 256 + scan code are the extended keys the BIOS
// numbers; the rest up to 506 are the program's own (F13-F20, keypad keys as
// distinct keys, Shift variants of the cursor keys).
//
// Key names are the short (at most 4 characters) form of a code shown to
// users, written between < and > inside definitions. Names compare without
// regard to letter case.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qw::keyboard {

using KeyCode = uint16_t;

// Named codes used across the keyboard code.
namespace key {
constexpr KeyCode kTab = 9;
constexpr KeyCode kReturn = 13;
constexpr KeyCode kEsc = 27;
constexpr KeyCode kNul = 256;        // the NUL key
constexpr KeyCode kCtrlSpace = 259;  // Ctrl-2 / Ctrl-Space: sends one NUL byte
constexpr KeyCode kBackspace = 264;
constexpr KeyCode kAltBackspace = 270;
constexpr KeyCode kBackTab = 271;
constexpr KeyCode kAltA = 286;
constexpr KeyCode kAltF = 289;
constexpr KeyCode kAltU = 278;
constexpr KeyCode kAltM = 306;
constexpr KeyCode kNumLock = 285;
constexpr KeyCode kF1 = 315;
constexpr KeyCode kF2 = 316;
constexpr KeyCode kF3 = 317;
constexpr KeyCode kF4 = 318;
constexpr KeyCode kF5 = 319;
constexpr KeyCode kF6 = 320;
constexpr KeyCode kF9 = 323;
constexpr KeyCode kF10 = 324;
constexpr KeyCode kPause = 325;
constexpr KeyCode kHome = 327;
constexpr KeyCode kUp = 328;
constexpr KeyCode kPgUp = 329;
constexpr KeyCode kLeft = 331;
constexpr KeyCode kRight = 333;
constexpr KeyCode kEnd = 335;
constexpr KeyCode kDown = 336;
constexpr KeyCode kPgDn = 337;
constexpr KeyCode kIns = 338;
constexpr KeyCode kDel = 339;
constexpr KeyCode kF11 = 389;
constexpr KeyCode kF12 = 390;
constexpr KeyCode kAltKeypadEnter = 422;
constexpr KeyCode kShiftEsc = 423;
constexpr KeyCode kKeypadEnter = 429;  // nEnt: keypad Enter, Num Lock off
constexpr KeyCode kShiftBackspace = 437;
constexpr KeyCode kCtrlBackspace = 438;
constexpr KeyCode kCtrlEnter = 452;
constexpr KeyCode kF13 = 464;
constexpr KeyCode kPadEnter = 500;  // pEnt: keypad Enter, Num Lock on
constexpr KeyCode kHighest = 511;   // highest code the type-ahead ring carries
}  // namespace key

inline bool IsExtendedKey(KeyCode code) { return code >= 256; }

// The scan-code layout of the keyboard in use: the character each scan code
// (PC set 1, which is also the Linux evdev numbering of the main block) types
// without modifiers. Only the Alt-letter key names depend on it. 0 = none.
struct KeyboardLayout {
    std::array<uint8_t, 0x36> chars{};
};
// The US layout.
const KeyboardLayout& UsLayout();

// NameOf(code): the name of a code; unknown codes as hexadecimal digits (two
// below 256, else four).
std::string NameOf(KeyCode code, const KeyboardLayout& layout = UsLayout());
// CodeOf(name): the code of a name, or 0 when it is not a key name.
KeyCode CodeOf(std::string_view name, const KeyboardLayout& layout = UsLayout());

// The generic code of a keypad-specific key: the num and pad operator keys
// become their characters, both keypad Enters 13, the "n" keypad keys the
// cursor keys 327-339; everything else unchanged.
KeyCode Normalize(KeyCode code);

// True when key is base or its Shift, Ctrl or Alt form (F1-F10, F11, F12).
bool IsFunctionKey(KeyCode base, KeyCode key);

// The fixed order of 150 extended keys used by the key map and the key editor.
constexpr size_t kOrderedKeyCount = 150;
const std::array<KeyCode, kOrderedKeyCount>& OrderedKeys();
// Position of code in OrderedKeys(), or -1.
int OrderedKeyIndex(KeyCode code);

}  // namespace qw::keyboard
