#pragma once
// The keys file and key map as the program uses them: the alternate key map
// a terminal type can ask for, the keys file chosen at first start, and the
// question at exit when the keys were changed.
#include <string>

#include "keyboard/keyboard_state.h"
#include "platform/dialogs.h"

namespace qw::keyboard {

inline constexpr char kSaveKeysCaption[] = "Save Keys?";
inline constexpr char kSaveKeysQuestion[] = "Keys file has changed. Do you wish to save it?";

// The alternate key map (for instance "C332E.KYS"): the first request sets
// the current map aside and reads the named file, from the directory of the
// current keys file, into a fresh map (the current keys-file name is kept);
// later requests make the remembered alternate map current again. Returns
// false when the file could not be read; the current map is then kept.
bool UseAlternateKeyMap(KeyboardState& kb, const std::string& fileName);
// Back to the primary terminal settings: the set-aside map becomes current.
void UsePrimaryKeyMap(KeyboardState& kb);

// Host-system types that choose their own first keys file.
enum class HostSystemKind { kUnix, kRmcos, kOther };
// The keys file to read at first start (no settings file): RMCOS "rmcos.kys",
// UNIX the terminal type's keys file, every other host "sample.kys".
std::string FirstStartKeysFile(HostSystemKind host, const std::string& terminalTypeKeysFile);

// The exit check: when no key run is active, the keys changed and the keys
// file may be written, asks whether to save. Returns false when the exit is
// cancelled (the question was closed, or the save failed: its message is
// shown and nothing is lost).
bool KeysExitCheck(KeyboardState& kb, platform::Dialogs& dialogs, bool keysFileReadOnly,
                   std::string_view caption);

}  // namespace qw::keyboard
