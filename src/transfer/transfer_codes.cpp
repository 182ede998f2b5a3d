#include "transfer/transfer_codes.h"

#include <array>

namespace qw::transfer {

std::string_view ProtocolName(uint8_t code) {
    static constexpr std::array<std::string_view, 10> kNames = {
        "No protocol", "ASCII", "KERMIT", "XMODEM", "XMODEMCRC", "XMODEM1K", "XMODEM1KG", "YMODEM", "YMODEMG", "ZMODEM"};
    return code < kNames.size() ? kNames[code] : "";
}

std::string_view LogProtocolName(uint8_t code) {
    if (code == kAscii) return "ASCII ";
    if (code == kKermit) return "Kermit";
    if (IsXmodem(code)) return "XModem";
    if (IsYmodem(code)) return "YModem";
    if (code == kZmodem) return "ZModem";
    return "";
}

std::string_view BlockCheckName(uint8_t check) {
    static constexpr std::array<std::string_view, 6> kNames = {"None", "Checksum", "Checksum2", "CRC 16", "CRC 32", "CRC K"};
    return check < kNames.size() ? kNames[check] : "None";
}

}  // namespace qw::transfer
