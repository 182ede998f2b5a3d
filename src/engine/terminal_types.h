#pragma once
#include <cstdint>
#include <span>
#include <string_view>

// The catalogue of terminal types: each names its descriptor, its colour and
// emulation families, whether it keeps the user's display mode, and the keys
// file that fits it.

namespace qw::engine {

enum ColourFamily : uint8_t {
    kColourVt = 0, kColourSco = 1, kColourAt386 = 2, kColourLinux = 3, kColourOther = 4,
};
enum EmulationFamily : uint8_t {
    kEmulationVt = 0, kEmulationNative = 1, kEmulationSco = 2, kEmulationAt386 = 3,
    kEmulationLinux = 4, kEmulationOther = 5,
};

struct TerminalType {
    std::string_view name;
    std::string_view descriptor;
    uint8_t colourFamily;
    uint8_t emulationFamily;
    bool keepsDisplayMode;
    std::string_view keysFile;  // empty: the type name + ".KYS"
};

// The 17 types in catalogue order.
std::span<const TerminalType> TerminalTypes();
// Exact, case-sensitive lookup.
const TerminalType* FindTerminalType(std::string_view name);

}  // namespace qw::engine
