#pragma once
// What the connection layer's kinds share inside the library: the steps of
// opening and closing a link (connection.cpp).
#include <cstdint>

#include "comm/connection.h"

namespace qw::comm {

uint8_t& StateOf(Connection& c, uint8_t kind);
// Starts the kind's protocol on a connected transport; 0 or an open result.
int StartProtocol(Connection& c, uint8_t kind, const ProtocolStart& start);
// Closes the transport and the protocol; the kind's state becomes loaded.
void CloseLink(Connection& c);
// Waits for events (the pump runs) for at most ms.
void Wait(Connection& c, int ms);

}  // namespace qw::comm
