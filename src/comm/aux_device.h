#pragma once
// The auxiliary device: a second serial line (a barcode scanner, a serial
// printer) that the host's AUX modes and the command language open, read
// and write beside the host link. Failures never stop the program: they
// leave an I/O result (0 success, else the negated line-error bits or the
// negated system error) and, with diagnostics on, a message.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "comm/serial_line.h"
#include "platform/serial.h"

namespace qw::platform {
class Clock;
}

namespace qw::comm {

using SerialOpener =
    std::function<std::unique_ptr<platform::SerialPort>(const std::string&, platform::SerialOpenError*, int*)>;

inline constexpr uint64_t kAuxWriteMillis = 1000;

struct AuxDevice {
    SerialOpener open;
    platform::Clock* clock = nullptr;  // the write time-out
    PortMap ports;
    // Diagnostics ("AUX-DEBUG"): each message for the message line.
    std::function<void(const std::string&)> diagnostic;
    std::unique_ptr<platform::SerialPort> port;
    int ioResult = 0;
};

// The parameters for AuxOpen when the name has no mode: a record whose baud
// is 0 keeps the port's own settings.
struct AuxParameters {
    platform::SerialLine line;
};

// Opens `name` ("COM2", "COM2:9600,n,8,1", "/dev/ttyUSB0:9600,n,8,1"); the
// mode after the last ":" wins over `params`; without either the port keeps
// the settings it has. An open port is closed first.
bool AuxOpen(AuxDevice& aux, const std::string& name, const AuxParameters* params);
bool AuxIsOpen(const AuxDevice& aux);
size_t AuxAvailable(AuxDevice& aux);
// At most `wanted` (and at most what is waiting) bytes.
std::string AuxRead(AuxDevice& aux, size_t wanted);
// True only when every byte was written.
bool AuxWrite(AuxDevice& aux, std::string_view bytes);
void AuxClose(AuxDevice& aux);

}  // namespace qw::comm
