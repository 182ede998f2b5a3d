#pragma once
// The connection layer's view of the Settings record.
#include "settings/settings_record.h"

namespace qw::comm {

struct ConnectionSettings;

// The local program's command line (a length-prefixed string of up to 255
// characters in the record).
using settings::kLocalCommand;

// Reads every field the layer uses.
void ReadConnectionSettings(const settings::Record& record, ConnectionSettings& out);
// Writes back the fields the layer itself changes: full duplex (telnet
// ECHO), the debug-window flag (closing the window) and the login user
// name (asked for by rlogin) and the baud rate (a serial driver's rounding).
void WriteConnectionSettings(const ConnectionSettings& in, settings::Record& record);

}  // namespace qw::comm
