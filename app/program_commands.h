#pragma once
// The commands that act on the running program as a whole: what is sent to
// the host (SEND), what the window shows (TITLE), what the host speaks
// (CHARSET, PASSTHRU-CP) and waiting for the host (WAITFOR).
#include "command/interpreter.h"
#include "engine/screen_buffer.h"
#include "keyboard/key_listing.h"

namespace qw::core {

class Application;

// The help text file of HELP word, in the program's folders.
inline constexpr const char* kHelpFile = "QUILL.HLP";

void RegisterProgramCommands(command::Interpreter& interp, Application& app);

// A screen region as text: rows from the first to the last column, joined by
// CR; line glyphs as the box-drawing characters they stand for.
std::u16string RegionText(const engine::Screen& s, const command::Region& r);

// The INTERPRET screen's lines for `bytes`, `columns` wide: printable bytes
// as they are, control bytes as a blank and two hexadecimal digits
// highlighted, bytes of 128 and up by `mode` (0 characters, 1 their low
// seven bits highlighted, 2 hexadecimal).
std::vector<keyboard::ListingLine> InterpretLines(std::string_view bytes, int mode, int columns);

}  // namespace qw::core
