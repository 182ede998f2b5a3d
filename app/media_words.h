#pragma once
// The multimedia words: MCISENDSTRING, MCISENDSTRING/S and PLAYMEDIA, on the
// desktop's media player (Platform::media).
#include "command/interpreter.h"

namespace qw::core {

class Application;

void RegisterMediaWords(command::Interpreter& interp, Application& app);

}  // namespace qw::core
