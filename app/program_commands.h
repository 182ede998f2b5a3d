#pragma once
// The commands that act on the running program as a whole: what is sent to
// the host (SEND), what the window shows (TITLE), what the host speaks
// (CHARSET, PASSTHRU-CP) and waiting for the host (WAITFOR).
#include "command/interpreter.h"
#include "engine/screen_buffer.h"

namespace qw::core {

class Application;

// The help text file of HELP word, in the program's folders.
inline constexpr const char* kHelpFile = "QUILL.HLP";

void RegisterProgramCommands(command::Interpreter& interp, Application& app);

// A screen region as text: rows from the first to the last column, joined by
// CR; line glyphs as the box-drawing characters they stand for.
std::u16string RegionText(const engine::Screen& s, const command::Region& r);

}  // namespace qw::core
