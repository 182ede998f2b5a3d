#pragma once
// The key editor's model ("Macro and Key Edit"): the list of keys it offers,
// and a definition shown as a script of statements, one per line, and
// turned back into definition bytes. The dialog itself lives with the other
// dialogs.
//
// In the script « (U+00AB) stands for the F6 key that starts an embedded
// command and » (U+00BB) for a | that ends a nested one; key names stand
// between < and > (<<> is a literal <).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "keyboard/key_map.h"

namespace qw::keyboard {

struct KeyEvent;

inline constexpr char kUserKeysSeparator[] = "----User-defined keys----";
inline constexpr char kAvailableKeysSeparator[] = "----Available keys----";
inline constexpr char kSelectKeyFirst[] = "You must select a key to define first";

struct KeyEditorEntry {
    std::string label;  // the character itself, or <name>
    KeyCode code = 0;   // 0 for the separators
};

// "List defined keys" (allKeys = false) or "List all available keys".
std::vector<KeyEditorEntry> KeyEditorList(const KeyMap& map, bool allKeys,
                                          const KeyboardLayout& layout = UsLayout());

// A definition's bytes as the editor shows them (UTF-8 text, lines split by LF).
std::string DefinitionToScript(std::span<const uint8_t> data, bool text,
                               const KeyboardLayout& layout = UsLayout());

// The edited script back to definition bytes (stored with text flag 1).
std::vector<uint8_t> ScriptToDefinition(const std::string& script,
                                        const KeyboardLayout& layout = UsLayout());

// The label a key pressed in the editor's key box selects (the label of its
// key code, as KeyEditorList shows it); empty for a press that gives no key.
std::string KeyBoxSelection(const KeyEvent& ev, const KeyboardLayout& layout = UsLayout());

// What the editor's buttons insert; with Ctrl the Ctrl form, with Ctrl and
// Shift the Alt form of the cursor and paging keys.
std::string KeyEditorButtonText(std::string_view button, bool ctrl, bool shift);

}  // namespace qw::keyboard

namespace qw::keyboard {

// DEFINE from the Command prompt: "DEFINE", a blank, the key, an optional
// blank and the text, which becomes the key's user definition (text flag 1;
// no text deletes it). When an extended key was pressed in the key's place
// the prompt passes its code and the text follows at once.
enum class DefineResult { kDefined, kInvalid, kNoMemory };
inline constexpr char kInsufficientMemory[] = "INSUFFICIENT MEMORY";
DefineResult DefineFromCommand(KeyMap& map, std::string_view line, KeyCode extendedKey = 0);

// "?" typed right after the key: what the prompt appends to the line so the
// current definition can be edited (a blank, then the key's text if any).
std::string DefineQuestionText(const KeyMap& map, KeyCode code);

}  // namespace qw::keyboard
