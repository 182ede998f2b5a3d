#pragma once
// The keyboard's program state and the services it calls.
//
// One KeyboardState lives for the whole run: the type-ahead ring, the key
// map with its key runs, the hold flag and the key being assembled for the
// host. The rest of the program reaches the keyboard through free functions
// (key_dispatch.h) and is reached from it through KeyboardServices, which
// the program wires once: sending to the host, the emulation (local actions,
// the terminal type's keys), the command interpreter and the system-key
// functions. A service left empty is simply not available.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard/host_sequence.h"
#include "keyboard/key_codes.h"
#include "keyboard/key_map.h"
#include "keyboard/key_runs.h"
#include "keyboard/type_ahead_ring.h"

namespace qw::keyboard {

// The settings the keyboard reads (filled from the Settings record and the
// command line by the program; see KeyboardConfigFromSettings).
struct KeyboardConfig {
    bool upperCase = false;             // UPPERCASE: typed letters go out in upper case
    uint8_t euroByte = 0;               // byte sent for the typed character 128 (0 = as typed)
    bool keyboardUtf8 = true;           // keyboard bytes of 128 and up are UTF-8
    bool restricted = false;            // restricted (kiosk) mode from the command line
    bool allowFunctionsInKiosk = true;  // system keys inside definitions in restricted mode
    bool scrollLockIsHold = false;      // Scroll Lock holds the screen output
    // The code page of keyboard bytes when they are not UTF-8 (the keyboard
    // layout's ANSI code page; double-byte pages send a lead and a trail byte).
    uint32_t keyboardCodePage = 1252;
};

struct KeyboardServices {
    // Bytes for the host; false when sending failed.
    std::function<bool(std::span<const uint8_t>)> send;
    // The current terminal type's keys and modes (from the emulation).
    std::function<TerminalKeys()> terminal;
    // The terminal type's own key mapping, for the types that have one.
    std::function<std::optional<std::vector<uint8_t>>(KeyCode)> builtInMapping;
    // A local action: bytes written to the screen as if the host sent them.
    std::function<void(std::span<const uint8_t>)> showLocally;
    // Runs a function command line (at most 255 characters). Returns true
    // when the keyboard is ready for the next key-run step afterwards; a
    // command that waits marks it ready itself (MarkKeyboardReady).
    std::function<bool(const std::string&)> runCommand;
    // The same for a command of a run the host started (KeyRun::forHost).
    std::function<bool(const std::string&)> runHostCommand;
    // The Command prompt for a typed F6; without it the keyboard collects
    // the command line on the status line itself.
    std::function<void()> openCommandPrompt;
    std::function<void()> help;          // F5: the Function screen
    std::function<void()> interrupt;     // F9: waiting commands give up, capture off, ...
    std::function<void()> sendBreak;     // F10
    std::function<void()> unlock;        // F4: resume a serial line as if XON came
    std::function<bool()> function7900;  // F3: true when the type handled it
    // Ctrl-S and Ctrl-Q offered to software flow control; true = taken.
    std::function<bool(KeyCode)> flowControl;
    // Text for the status line ("" restores it).
    std::function<void(std::string_view)> status;
    // Appends a key read from the keyboard to the macro being recorded.
    std::function<void(KeyCode)> record;
    // Puts a pause (#| : the user types, then Return) in the macro where a
    // password was typed that the recording left out.
    std::function<void()> recordPause;
    // Host character set: one Unicode character to host bytes. Default: UTF-8.
    std::function<std::vector<uint8_t>(char32_t)> encodeForHost;
};

struct KeyboardState {
    KeyboardConfig config;
    KeyboardServices services;
    KeyboardLayout layout = UsLayout();

    TypeAheadRing ring;
    KeyMap map;
    KeyRuns runs;
    std::string keysFileName;  // the current keys file; empty = none
    std::string keysFolder;    // where keys files named without a folder are kept

    // Alternate key map (a terminal type may ask for one by file name).
    std::optional<KeyMap> primaryMap;    // set aside while the alternate is current
    std::optional<KeyMap> alternateMap;  // remembered after the first request

    bool hold = false;         // screen output held (run-time only)
    bool scrollLock = false;   // lock-key state reported by the window
    bool numLock = false;
    bool capsLock = false;
    // A password is being typed: keys are not recorded into a macro (so the
    // password never reaches a macro or a saved keys file). secretEntry is
    // set by the program's own password prompts for as long as they read;
    // secretUntilReturn by whoever sees the host ask for a password, and it
    // ends with the Return that sends it.
    bool secretEntry = false;
    bool secretUntilReturn = false;

    // Transmit-side state.
    bool awaitingTransmitKey = false;        // F1 asked "Transmit Key: "
    std::vector<uint8_t> pendingCharacter;   // bytes of a character being assembled
    std::optional<std::string> commandLine;  // an embedded or typed command being collected
    // Where the bytes of a transmit step go when its caller takes them
    // itself (TransmitKeys with an output); null: the send service.
    std::string* transmitted = nullptr;
};

}  // namespace qw::keyboard
