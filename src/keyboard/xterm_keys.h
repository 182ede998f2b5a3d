#pragma once
// The key forms today's full-screen programs and their terminfo entries
// expect of the ANSI types, for the keys the type's own table leaves out:
// F11 and F12 (and F13 .. F20) as the DEC function-key codes, Shift-Tab as
// CSI Z, and Shift, Alt or Ctrl with the cursor, editing and function keys
// as CSI 1 ; m X and CSI n ; m ~ (m = 2 Shift, 3 Alt, 5 Ctrl). With Meta,
// Alt with a character key sends ESC before the character.
#include <cstdint>
#include <optional>
#include <vector>

#include "keyboard/key_codes.h"

namespace qw::keyboard {

// Whose forms: the unmodified F11, F12, Shift-Tab and Delete follow the
// terminfo entry of the type's family (SCO and AT386 consoles have codes of
// their own, the Linux console ESC TAB for Shift-Tab, the program's own
// types DEL for Delete; the DEC types' Delete is their Remove key, CSI 3 ~).
enum class KeyForms : uint8_t { kNone, kXterm, kLinux, kSco, kAt386, kNative };

// The sequence of code in those forms, or nullopt when the code has none.
// meta: Alt with a character key (letters, digits, punctuation, Backspace)
// sends ESC and the key's unshifted character of `layout`.
std::optional<std::vector<uint8_t>> XtermKeySequence(KeyCode code, KeyForms forms, bool meta,
                                                     const KeyboardLayout& layout = UsLayout());

}  // namespace qw::keyboard
