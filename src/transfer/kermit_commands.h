#pragma once
// KSND, KRCV and KCOMMAND: the stop-and-wait Kermit's words, run by the
// transfer driver with the Kermit engine.
#include "command/interpreter.h"
#include "transfer/driver.h"
#include "transfer/transfer_commands.h"

namespace qw::transfer {

// The request of a KSND ("files [AS name]") or KRCV line ("[remote] [AS
// local] [REPLACE]"); `record` tells of an ITX host that echoes.
TransferRequest KermitWordsRequest(bool send, std::string_view line, const TransferSettings& saved,
                                   const settings::Record* record = nullptr);

void RegisterKermitCommands(command::Interpreter& interp, TransferDriver& driver, const TransferCommandHooks& hooks);

}  // namespace qw::transfer
