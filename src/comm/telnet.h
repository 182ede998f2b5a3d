#pragma once
#include <functional>
#include <memory>

#include "comm/protocol_layer.h"

namespace qw::comm {

struct Connection;

// The telnet protocol of kind 2: the option machine runs as bytes arrive,
// so only data reaches the ring; replies go out at once.
std::unique_ptr<ProtocolLayer> MakeTelnetProtocol(Connection& c);

// The opening offers after a telnet connect (when negotiation is on).
void TelnetOpeningOffers(Connection& c, ProtocolIo& io);
// Sends IAC command option and traces it.
bool SendTelnetOption(Connection& c, ProtocolIo& io, uint8_t command, uint8_t option);
// Runs the option machine over n received bytes in place; returns how many
// data bytes are left at the front of buf.
size_t TelnetFilter(Connection& c, ProtocolIo& io, uint8_t* buf, size_t n);
// An 8-bit transfer: asks the host to take our data as binary (WILL BINARY),
// and waits up to `waitMs` for its answer. In NVT form a host may strip the
// eighth bit of what it passes on (telnetd sets ISTRIP on its terminal) and
// folds CR LF and CR NUL to a bare CR. The function returned goes back to NVT
// data; empty when our data were binary already.
std::function<void()> TelnetBinaryData(Connection& c, int waitMs);
// NAWS: sends the size when it is agreed and the setting is on.
void TelnetWindowSize(Connection& c, ProtocolIo& io, int columns, int rows);

}  // namespace qw::comm
