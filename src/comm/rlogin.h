#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/protocol_layer.h"

namespace qw::comm {

struct Connection;

// The rlogin protocol of kind 5 (RFC 1282): the start-up string, the
// control bytes the host sends as urgent data, and window-size reports.
std::unique_ptr<ProtocolLayer> MakeRloginProtocol(Connection& c);

// NUL user NUL user NUL terminal/9600 NUL, cut to 255 bytes.
std::vector<uint8_t> RloginStartupString(const std::string& localUser, const std::string& remoteUser,
                                         const std::string& terminal);
// The terminal of the start-up string: the TERM name, else the terminal
// type in lower case ("ansi" for SCOANSI).
std::string RloginTerminal(const std::string& termName, const std::string& terminalType);
// FF FF s s rows columns width height (16-bit big-endian each).
std::vector<uint8_t> RloginWindowMessage(int columns, int rows, int pixelWidth, int pixelHeight);

// Urgent control bytes from the host.
namespace rlogin {
constexpr uint8_t kFlushOutput = 0x02;
constexpr uint8_t kRawMode = 0x10;     // host handles ^S/^Q itself
constexpr uint8_t kCookedMode = 0x20;  // ^S/^Q are local flow control
constexpr uint8_t kWindowRequest = 0x80;
}  // namespace rlogin

// True while the host asks the terminal to treat ^S/^Q as local flow control.
bool RloginLocalFlowControl(const Connection& c);

}  // namespace qw::comm
