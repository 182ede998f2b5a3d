#pragma once
// The commands that act on the running program as a whole: what is sent to
// the host (SEND, COMPOSE/S, UNICODE/S), what the window is called (TITLE),
// what the host speaks (CHARSET, PASSTHRU-CP), the link and the serial line
// (CONNECT, COMMTYPE, DIAL, the line words), printing, keys files and key
// runs (CALL, INVOKE), and waiting (WAITFOR, WAIT, WAITQUIET). The words of
// the program's own screens are in screen_words.h.
#include "command/interpreter.h"
#include "engine/screen_buffer.h"

namespace qw::core {

class Application;

void RegisterProgramCommands(command::Interpreter& interp, Application& app);

// A screen region as text: rows from the first to the last column, joined by
// CR; line glyphs as the box-drawing characters they stand for.
std::u16string RegionText(const engine::Screen& s, const command::Region& r);

}  // namespace qw::core
