#pragma once
// Key dispatch: from a key code to what the host receives.
//
// The key pump (PumpKey) takes each code the window produces: Ctrl-S and
// Ctrl-Q go to flow control first; an extended key that nothing else claims
// (no definition, not in the terminal table) is offered to the system keys;
// everything else waits in the type-ahead ring. The transmit step of the main
// loop then calls TransmitKeys, which either replays the running key
// definition or takes one key from the ring and sends it: the terminal
// type's own mapping, a control or extended key's definition, the terminal
// table, F3, F1 (send defined key), the extended key's host sequence, or the
// character itself (upper-cased, byte 128 replaced, 8-bit characters
// assembled and converted to the host character set).
#include <cstdint>
#include <optional>

#include "keyboard/key_event.h"
#include "keyboard/keyboard_state.h"

namespace qw::keyboard {

inline constexpr char kTransmitKeyPrompt[] = "Transmit Key: ";
inline constexpr char kFunctionPrompt[] = "FUNCTION: ";

// The key pump. fromMainLoop: the main loop polls the keyboard (every system
// key acts); any other waiting loop passes false (only Interrupt acts, the
// rest waits in the ring). Returns false when the key was dropped (ring full).
bool PumpKey(KeyboardState& kb, KeyCode code, bool fromMainLoop);

// Empties the window's key word queue through the key pump (and takes the
// lock-key state the window last reported).
void PumpKeyWords(KeyboardState& kb, KeyTranslator& tr, bool fromMainLoop);

// The system keys (F1, F4/Alt-U, F5/Alt-M, F6/Alt-F, F9/Alt-A, F10/Pause, each
// with its Shift, Ctrl and Alt forms). Returns true when the key was handled.
bool SystemKey(KeyboardState& kb, KeyCode code, bool fromDefinition);
bool IsInterruptKey(KeyCode code);

// One keyboard turn of the transmit step: a block or item of the running key
// definition, or one key from the ring. Returns true when anything was done.
bool TransmitKeys(KeyboardState& kb);
// The same turn, with the bytes for the host appended to `bytes` instead of
// sent, so the caller applies its own rules (TAB, the line end) to them.
bool TransmitKeys(KeyboardState& kb, std::string& bytes);

// The prompt reader: the next item for a prompt being filled (Command prompt,
// line editing), from the running key definition or else from the ring.
// Returns nullopt when nothing is waiting (the caller pumps and asks again).
struct PromptKey {
    uint32_t value = 0;    // key code, or a Unicode character when `unicode`
    bool unicode = false;  // a character decoded from a UTF-8 definition
    bool fromRun = false;  // came from a key definition, not the keyboard
};
std::optional<PromptKey> ReadPromptKey(KeyboardState& kb);

// WaitPlainKey's step: the next character key from the ring, skipping
// extended keys; nullopt when the ring holds none.
std::optional<KeyCode> TakePlainKey(KeyboardState& kb);

// Marks the keyboard ready for the next key-run step (after a waiting command).
void MarkKeyboardReady(KeyboardState& kb);

// Interrupt and Send Break: discard key runs and everything typed ahead.
void FlushKeyboard(KeyboardState& kb);

// Scroll Lock as hold: hold flag, or the setting with Scroll Lock on.
bool IsHold(const KeyboardState& kb);
// Caps Lock 0x40, Num Lock 0x20, Scroll Lock 0x10.
uint8_t KeyboardLights(const KeyboardState& kb);

// The host sequence of a key for the current terminal type.
std::vector<uint8_t> HostSequenceOf(const KeyboardState& kb, KeyCode code);

}  // namespace qw::keyboard
