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

// Named codes used across the program.
namespace key {
constexpr KeyCode kTab = 9;
constexpr KeyCode kReturn = 13;
constexpr KeyCode kEsc = 27;
constexpr KeyCode kNul = 256;        // the NUL key
constexpr KeyCode kScanBase = 256;   // extended keys: kScanBase + the PC scan code
constexpr KeyCode kCtrlSpace = 259;  // Ctrl-2 / Ctrl-Space: sends one NUL byte
constexpr KeyCode kBackspace = 264;
constexpr KeyCode kAltBackspace = 270;
constexpr KeyCode kBackTab = 271;
constexpr KeyCode kAltU = 278;
constexpr KeyCode kNumLock = 285;
constexpr KeyCode kAltA = 286;
constexpr KeyCode kAltF = 289;
constexpr KeyCode kAltM = 306;
constexpr KeyCode kF1 = 315;
constexpr KeyCode kF2 = 316;
constexpr KeyCode kF3 = 317;
constexpr KeyCode kF4 = 318;
constexpr KeyCode kF5 = 319;
constexpr KeyCode kF6 = 320;
constexpr KeyCode kF9 = 323;
constexpr KeyCode kF10 = 324;
constexpr KeyCode kPause = 325;
// The cursor and editing keys, in the keypad's order Home .. Del
// (kHome + 0 .. 12; 330 and 334 are the keypad's - and +, 332 its 5).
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
// Shift, Ctrl and Alt with F1 .. F10: kShiftF1 + 0 .. 9 and so on.
constexpr KeyCode kShiftF1 = 340;
constexpr KeyCode kCtrlF1 = 350;
constexpr KeyCode kAltF1 = 360;
// Ctrl with the cursor and editing keys (BIOS numbers, in no one order).
constexpr KeyCode kCtrlLeft = 371;
constexpr KeyCode kCtrlRight = 372;
constexpr KeyCode kCtrlEnd = 373;
constexpr KeyCode kCtrlPgDn = 374;
constexpr KeyCode kCtrlHome = 375;
// Alt with the digit row 1 .. = (scan codes 2 .. 13): kAlt1 + scan - 2.
constexpr KeyCode kAlt1 = 376;
constexpr KeyCode kCtrlPgUp = 388;
constexpr KeyCode kF11 = 389;
constexpr KeyCode kF12 = 390;
constexpr KeyCode kShiftF11 = 391;
constexpr KeyCode kShiftF12 = 392;
constexpr KeyCode kCtrlF11 = 393;
constexpr KeyCode kCtrlF12 = 394;
constexpr KeyCode kAltF11 = 395;
constexpr KeyCode kAltF12 = 396;
constexpr KeyCode kCtrlUp = 397;
constexpr KeyCode kCtrlKeypadMinus = 398;
constexpr KeyCode kCtrlKeypadPoint = 399;
constexpr KeyCode kCtrlKeypadPlus = 400;
constexpr KeyCode kCtrlDown = 401;
constexpr KeyCode kCtrlIns = 402;
constexpr KeyCode kCtrlDel = 403;
constexpr KeyCode kCtrlTab = 404;
constexpr KeyCode kCtrlKeypadSlash = 405;
constexpr KeyCode kCtrlKeypadStar = 406;
// Alt with the keypad's keys Home .. Del: kAltHome + (k - kHome).
constexpr KeyCode kAltHome = 407;
constexpr KeyCode kAltUp = 408;
constexpr KeyCode kAltPgUp = 409;
constexpr KeyCode kAltLeft = 411;
constexpr KeyCode kAltRight = 413;
constexpr KeyCode kAltEnd = 415;
constexpr KeyCode kAltDown = 416;
constexpr KeyCode kAltPgDn = 417;
constexpr KeyCode kAltIns = 418;
constexpr KeyCode kAltDel = 419;
constexpr KeyCode kAltKeypadSlash = 420;
constexpr KeyCode kAltTab = 421;
constexpr KeyCode kAltKeypadEnter = 422;
constexpr KeyCode kShiftEsc = 423;
constexpr KeyCode kKeypadEnter = 429;  // nEnt: keypad Enter, Num Lock off
constexpr KeyCode kShiftBackspace = 437;
constexpr KeyCode kCtrlBackspace = 438;
// Shift with the cursor and editing keys Home .. Del: kShiftHome + (k - kHome).
constexpr KeyCode kShiftHome = 439;
constexpr KeyCode kShiftUp = 440;
constexpr KeyCode kShiftPgUp = 441;
constexpr KeyCode kShiftLeft = 443;
constexpr KeyCode kShiftRight = 445;
constexpr KeyCode kShiftF20 = 446;
constexpr KeyCode kShiftEnd = 447;
constexpr KeyCode kShiftDown = 448;
constexpr KeyCode kShiftPgDn = 449;
constexpr KeyCode kShiftIns = 450;
constexpr KeyCode kShiftDel = 451;
constexpr KeyCode kCtrlEnter = 452;
// The keypad's operator keys * + , - . / (in that order) with Num Lock off:
// kNumOperatorBase + the character.
constexpr KeyCode kNumOperatorBase = 416;
constexpr KeyCode kF13 = 464;  // F13 .. F20: kF13 + 0 .. 7
constexpr KeyCode kCtrlF13 = 472;
constexpr KeyCode kShiftF13 = 480;  // Shift F13 .. F19; Shift F20 is kShiftF20
// The keypad's own keys Home .. Del with Num Lock off: kKeypadHome + (k - kHome).
constexpr KeyCode kKeypadHome = 487;
constexpr KeyCode kKeypadUp = 488;
constexpr KeyCode kKeypadBegin = 492;  // nBlk: the keypad's 5
constexpr KeyCode kPadEnter = 500;     // pEnt: keypad Enter, Num Lock on
// The operator keys with Num Lock on: kPadOperatorBase + the character.
constexpr KeyCode kPadOperatorBase = 459;
constexpr KeyCode kHighest = 511;  // highest code the type-ahead ring carries
}  // namespace key

inline bool IsExtendedKey(KeyCode code) { return code >= key::kScanBase; }

// The code of Alt with a main-block key: the digit row 1 .. = (scan codes
// 2 .. 13) has codes of its own, the other keys kScanBase + their scan code.
constexpr unsigned kScanDigit1 = 2, kScanEquals = 13;
constexpr KeyCode AltKeyCode(unsigned scan) {
    return static_cast<KeyCode>(scan <= kScanEquals ? key::kAlt1 + (scan - kScanDigit1) : key::kScanBase + scan);
}
// The scan code of an Alt code made by AltKeyCode.
constexpr unsigned ScanOfAltKey(KeyCode code) {
    return code >= key::kAlt1 ? code - key::kAlt1 + kScanDigit1 : code - key::kScanBase;
}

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
