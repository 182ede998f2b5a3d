#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Terminal descriptors: the read-only tables that drive the host stream
// interpreter. Each descriptor is written as a text file under
// engine/descriptors/ and compiled into these structures at build time.

namespace qw::engine {

// How a sequence row reads its parameters.
enum class ParamType : uint8_t {
    None = 0,     // no parameters; in a control-sequence row the pattern is a prefix
    Binary = 1,   // count bytes after the pattern, value = byte + offset
    Low5 = 2,     // value = (byte AND 31) + offset
    Bcd = 3,      // value = ((byte >> 4) AND 7) * 10 + (byte AND 15) + offset
    Decimal = 4,  // decimal numbers, each ended by any non-digit
    Csi = 5,      // decimal numbers separated by the separator
    Fixed = 6,    // the pattern exactly (then count binary bytes, if any)
    Text = 7,     // text up to the pattern's last byte
};

inline constexpr int kMaxPattern = 8;
inline constexpr int kMaxParams = 16;
// Offset value of a Csi row meaning "omitted parameters stay omitted".
inline constexpr int8_t kOffsetOmitted = 127;

struct SequenceEntry {
    uint16_t token;
    uint8_t length;  // pattern bytes used
    uint8_t pattern[kMaxPattern];
    ParamType type;
    uint8_t count;   // parameters, up to kMaxParams
    int8_t offset;
};

// Keys whose default sequences a descriptor gives.
enum class DefaultKey : uint8_t {
    Home, Up, Down, Left, Right, End, Delete, PageUp, PageDown, Insert,
    BackTab, CtrlHome, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
};

struct KeyDefault {
    DefaultKey key;
    uint8_t length;
    uint8_t bytes[kMaxPattern];
};

struct TerminalDescriptor {
    std::string_view name;           // up to 10 characters
    uint8_t csiMode;                 // control sequences matched by final byte
    char separator;                  // CSI parameter separator (0 when none)
    // Introducer bytes (after ESC) collected to a final byte in CSI mode:
    // "[" always; the ANSI family adds "P" for device control strings.
    std::string_view controlStringIntroducers;
    uint8_t defaultWrapMode;
    uint8_t charAttributes;          // 1 character attributes, 0 embedded
    uint8_t attrMasks[7];
    uint8_t g0, g1;                  // character-set codes
    uint8_t eightBitData;            // 0: bit 7 stripped on receive
    std::string_view identification; // up to 18 bytes
    uint8_t tabRule;                 // 0 keep, 1 every 8, 2 none
    uint8_t widthClearRule;          // 0 always, 1 never, 2 when the width changes
    uint16_t controlTokens[32];      // kNotAControl: starts a sequence
    std::span<const KeyDefault> keys;
    std::span<const SequenceEntry> sequences;
};

// Every compiled descriptor (generated at build time).
std::span<const TerminalDescriptor* const> AllDescriptors();
const TerminalDescriptor* FindDescriptor(std::string_view name);

}  // namespace qw::engine
