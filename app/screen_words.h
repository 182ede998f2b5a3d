#pragma once
// The words that show the program's own screens or draw on the terminal's:
// the viewers (KEYS, TYPE, DIR, HELP, INTERPRET), the colour screen and
// dialog, local windows and MENUBAR, the background picture, the window's
// size and state, the calculator, the prompts and the clipboard.
#include <string_view>
#include <vector>

#include "command/interpreter.h"
#include "keyboard/key_listing.h"

namespace qw::core {

class Application;

// The help text file of HELP word, in the program's folders.
inline constexpr const char* kHelpFile = "QUILL.HLP";

void RegisterScreenWords(command::Interpreter& interp, Application& app);

// The INTERPRET screen's lines for `bytes`, `columns` wide: printable bytes
// as they are, control bytes as a blank and two hexadecimal digits
// highlighted, bytes of 128 and up by `mode` (0 characters, 1 their low
// seven bits highlighted, 2 hexadecimal).
std::vector<keyboard::ListingLine> InterpretLines(std::string_view bytes, int mode, int columns);

}  // namespace qw::core
