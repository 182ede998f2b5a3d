#pragma once
#include <memory>

#include "comm/protocol_layer.h"

namespace qw::comm {

struct Connection;

// Kind 8: a local command (by default the user's login shell) on a
// pseudo-terminal. Bytes pass unchanged both ways; window-size changes
// reach the child as SIGWINCH; closing hangs up and reaps the child.
std::unique_ptr<ProtocolLayer> MakeLocalProgramProtocol(Connection& c);

}  // namespace qw::comm
