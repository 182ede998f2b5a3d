#pragma once
// Serial line settings as the Settings record, the command line and the
// AUX mode strings write them, and the device path behind a port name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/serial.h"
#include "settings/settings_record.h"

namespace qw::comm {

// The record's baud field is 16 bits wide: 115200, 128000 and 256000 are
// stored in hundreds (1152, 1280, 2560).
uint32_t ExpandBaud(uint16_t stored);
uint16_t StoredBaud(uint32_t rate);

// The host line of the serial kind from the record's letter, data bits,
// stop-bit code (1 one, 2 two, 3 one and a half) and stored baud: RTS/CTS
// handshake, XON/XOFF on input only, DTR on. nullopt for 1.5 stop bits,
// which the system's serial drivers cannot make.
std::optional<platform::SerialLine> HostLine(char parity, unsigned dataBits, unsigned stopBits, uint16_t baud);
std::optional<platform::SerialLine> HostLineOfRecord(const settings::Record& record);

// Which device a port name means. "COMn" (any case, n from 1) maps through
// the user's list first, else to /dev/ttyS{n-1}; a path is itself.
struct PortMap {
    std::vector<std::pair<std::string, std::string>> entries;  // upper-case name, device path
};
// The list's text: one "NAME=PATH" a line; blank lines and lines starting
// with "#" are skipped; a malformed line is reported in *bad and skipped.
PortMap ParsePortMap(std::string_view text, std::vector<std::string>* bad = nullptr);
// The device path of a name, or empty when the name is neither a port name
// nor a path.
std::string DevicePath(const std::string& name, const PortMap& map);
std::string ComPortName(unsigned n);

// True when the name, up to an optional ":", is "COM" and a digit 1-9.
bool AuxIsComPort(std::string_view name);

// A mode string as AUX names carry it after the ":": "9600,n,8,1[,x|p]"
// (baud, parity, data bits, stop bits, XON/XOFF or hardware handshake) or
// "baud=9600 parity=n data=8 stop=1 [xon=on] [octs=on] [dtr=on|off]"; the
// rest of `base` stays. nullopt when a part is not valid.
std::optional<platform::SerialLine> ParseModeString(std::string_view mode, platform::SerialLine base);

// The command line's serial form, DEVICE[:SPEED,DATABITS,PARITY,STOPBITS]:
// the device is everything before the last ":" that is followed by valid
// settings. Missing settings parts are nullopt.
struct SerialTarget {
    std::string device;
    std::optional<uint32_t> baud;
    std::optional<uint8_t> dataBits;
    std::optional<char> parity;   // N, E, O, M, S
    std::optional<uint8_t> stopBits;  // 1 or 2
};
SerialTarget ParseSerialTarget(std::string_view text);
// The target into the record: the device into the host-name field, the
// settings into the serial fields.
void StoreSerialTarget(const SerialTarget& target, settings::Record& record);

// AUX line parameters of the record: DCB codes for stop bits (0 one, 1 one
// and a half, 2 two) and parity (0 none, 1 odd, 2 even, 3 mark, 4 space),
// DCB flag bits for flow control.
platform::SerialLine AuxLineOfRecord(const settings::Record& record);
void StoreAuxLine(const platform::SerialLine& line, settings::Record& record);

// The port settings dialog's model: the choices it offers and the values
// it edits.
inline constexpr uint32_t kBaudChoices[] = {1200,  2400,  4800,   9600,   19200, 38400,
                                            56000, 57600, 115200, 128000, 256000};
inline constexpr const char* kFramingChoices[] = {"8N", "7E", "7O", "7M", "7S"};
struct PortDialogValues {
    unsigned port = 1;          // COMn
    uint32_t baud = 19200;      // the rate itself
    std::string framing = "7E"; // one of kFramingChoices
    unsigned stopBits = 1;      // 1 or 2
    bool operator==(const PortDialogValues&) const = default;
};
PortDialogValues ReadPortDialog(const settings::Record& record);
// False (the record unchanged) when a value is not one of the choices.
bool StorePortDialog(const PortDialogValues& values, settings::Record& record);

}  // namespace qw::comm
