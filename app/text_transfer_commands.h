#pragma once
// The commands of text transmission and capture: OPENI, CLOSEI, TRANSMIT,
// XN, RETRANSMIT and CAPTURE, over the program's input file and the host
// functions' capture.
#include "command/interpreter.h"

namespace qw::core {

class Application;

void RegisterTextTransferCommands(command::Interpreter& interp, Application& app);
// RETRANSMIT: the transmit step sends the last line sent again, with CR.
void RequestRetransmit(Application& app);

}  // namespace qw::core
