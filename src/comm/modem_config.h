#pragma once
// The modems a call can go through and the configuration the program keeps
// for them. A "line device" is a name from the user's serial-ports file or
// a serial device present on the system; its configuration (the init
// string, the dial method and the port speed) lives in the Settings
// record's 200-byte modem configuration block.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "comm/serial_line.h"
#include "settings/settings_record.h"

namespace qw::platform {
class Dialogs;
}

namespace qw::comm {

// The line devices that can make data calls: the names of the user's
// serial-ports file in its order, then the devices present that no name
// there stands for, then `named` (the modem-name setting) when it is a
// path not listed yet.
std::vector<std::string> ListModems(const PortMap& map, const std::vector<std::string>& present,
                                    const std::string& named = {});

// The communications dialog's modem list: the devices, with the one the
// setting names selected (an empty setting selects the first; a name that
// is not there any more stays on the list, so it is not lost by opening
// the dialog).
struct ModemList {
    std::vector<std::string> items;
    int selected = -1;  // -1: nothing to choose from
};
ModemList ModemListOf(const std::vector<std::string>& modems, const std::string& setting);
// The choice into the modem-name setting; false (the record unchanged) for
// an index that is not on the list.
bool StoreModemChoice(const ModemList& list, int index, settings::Record& record);

enum class DialMethod : uint8_t { kModemDefault = 0, kTone = 'T', kPulse = 'P' };

struct ModemConfig {
    std::string init = "ATV1E1";  // the first command of every attempt
    DialMethod method = DialMethod::kModemDefault;
    uint32_t portSpeed = 0;       // 0: the serial line's own setting
    bool operator==(const ModemConfig&) const = default;
};
inline constexpr size_t kModemInitMax = 60;

// The record's block: none (its size word 0) gives the defaults; a block
// another program stored keeps only its rate word, which sits at the same
// place in every form of the block.
ModemConfig ModemConfigOf(std::span<const uint8_t> block);
// The block of a configuration; nullopt when it would not fit in 200 bytes.
std::optional<std::vector<uint8_t>> ModemConfigBlock(const ModemConfig& config);

// The dial command before the number: "ATD", "ATDT" or "ATDP".
std::string DialPrefix(const ModemConfig& config);

// Asks the user for the modem's configuration (init string, dial method,
// port speed) and stores it in the record. False, the record unchanged,
// when the user cancelled or gave a value that is not valid (told in a
// message).
bool ConfigureModem(platform::Dialogs& dialogs, const std::string& modemName, settings::Record& record);

}  // namespace qw::comm
