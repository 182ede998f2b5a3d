#pragma once
// Key runs: definitions being replayed. The runs form a stack whose bottom
// entry always exists (idle when nothing runs); a key started while another
// run is in an embedded command (INVOKE, CALL) is pushed on top of it.
//
// The definition byte language, as replayed from the user layer:
//   0x00 b    the extended key 256 + b (0x00 0x40 is F6: an embedded command)
//   |         Return
//   ~ c       the byte c itself; a final ~ stands for itself
//   #         pause until the user presses Return (that Return is swallowed)
//   { ... }   local action: the keys between the braces are shown on the
//             screen as the host sequences they would send; nothing is sent
//   0x80-0xFF with the text flag: a UTF-8 sequence, one character
// Host-layer definitions are replayed as literal bytes: the host may choose
// what a key sends, never make a key press run a command or a local action.
#include <cstdint>
#include <vector>

#include "keyboard/key_map.h"

namespace qw::keyboard {

enum class RunState : uint8_t { kIdle = 0, kRunning = 1, kPaused = 2 };

struct KeyRun {
    KeyCode code = 0;
    RunState state = RunState::kIdle;
    size_t position = 0;  // index of the next data byte
    // The host started it (CALL or INVOKE from the host): its embedded
    // commands run under the host's rules.
    bool forHost = false;
};

struct KeyRuns {
    std::vector<KeyRun> stack{KeyRun{}};  // back() is the top run
    KeyCode errorKey = 0;                  // ONERROR's key, 0 = none
    bool keyboardReady = true;             // the next run step may be taken
};

enum class RunItemKind : uint8_t {
    kNothing,    // consumed internally (a pause, a local action, the run's end)
    kCharacter,  // a character key 1-255 (Return is 13)
    kKey,        // an extended key 256-511
    kUnicode,    // one character decoded from UTF-8
    kLiteral,    // a byte of a host-layer definition, sent as it is
    kLocal,      // a local action: `keys` to show on the screen
};

struct RunItem {
    RunItemKind kind = RunItemKind::kNothing;
    uint32_t value = 0;
    std::vector<KeyCode> keys;  // kLocal only
};

const KeyRun& TopRun(const KeyRuns& runs);
bool RunRunning(const KeyRuns& runs);  // top run is running (state 1)
bool RunPaused(const KeyRuns& runs);   // top run waits for the user's Return
bool AnyRunActive(const KeyRuns& runs);

// Starts replaying `code`: re-targets the top run (push = false) or pushes a
// new one (push = true). Does nothing when the key has no definition.
void StartRun(KeyRuns& runs, const KeyMap& map, KeyCode code, bool push, bool forHost = false);

// Takes the next item of the top run. With allowLocal false a local action is
// consumed without being reported. When the run ends it is popped (if it
// interrupted another) or goes idle, and the keyboard is marked ready.
RunItem NextFromRun(KeyRuns& runs, const KeyMap& map, bool allowLocal);

// The item NextFromRun would give, without taking it.
RunItem PeekRun(const KeyRuns& runs, const KeyMap& map);

// A Return typed while the top run is paused resumes it; returns true when the
// Return was swallowed that way.
bool ResumeOnReturn(KeyRuns& runs);

// Ends every run (Interrupt, Help with clearing).
void DiscardRuns(KeyRuns& runs);

// When an error key is set and defined: ends every run and starts it.
bool DivertToErrorKey(KeyRuns& runs, const KeyMap& map);

}  // namespace qw::keyboard
