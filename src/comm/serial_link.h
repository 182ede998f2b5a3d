#pragma once
// The serial and modem kinds of the connection layer: the host link on a
// serial device, and a call placed by AT commands on the modem's device.
#include <functional>

#include "comm/at_dialer.h"
#include "comm/connection.h"

namespace qw::comm {

// Opens the serial kind's device (the host-name field when it names a port
// or a path, else COMn of the port setting) with the record's line.
int OpenSerial(Connection& c);
// Opens the modem's device and dials the number of the settings.
int OpenModem(Connection& c);
// The line settings again on the open port: 0, kOpenBadBaudRate (the baud
// setting then holds the driver's rate) or kOpenBadCommParameter.
int ApplyLineSettings(Connection& c);
// For a binary file transfer: an open serial or modem line that is not 8
// data bits without parity is set so, and a telnet link sends binary. The
// call returned puts the line back as it was; it is empty when nothing was
// changed.
std::function<void()> UseBinaryLine(Connection& c);

// AT dialling on the open serial link (the DIAL command).
DialOutcome DialOnLink(Connection& c, const DialRequest& request);
// Ends the call on the open serial or modem link ("+++", "ATH"); false when
// the modem did not answer.
bool HangUpLink(Connection& c);

std::unique_ptr<ProtocolLayer> MakeSerialProtocol(Connection& c, bool modem);

}  // namespace qw::comm
