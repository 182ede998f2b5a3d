// The glyph sets of the terminal families with fixed-prefix sequences:
// N7900 graphics, Wyse/Viewpoint graphics, C332 graphics, the table set and
// the two IBM 3161 sets. Bytes outside a set's range show as a blank.
#include "engine/charsets.h"

namespace qw::engine {
namespace {

constexpr uint16_t kBlank = 0x20;

// Code page 437 box characters: corners, tees, lines, cross and a blank;
// the byte's two low bits pick the attribute combination.
constexpr uint8_t kN7900[12] = {0xDA, 0xBF, 0xC0, 0xD9, 0xC2, 0xB4,
                                0xC3, 0xC1, 0xC4, 0xB3, 0xC5, 0x20};

constexpr uint8_t kWyse[16] = {0xC2, 0xC0, 0xDA, 0xBF, 0xC3, 0xD9, 0xB3, 0xDB,
                               0xC5, 0xB4, 0xC4, 0xB0, 0xCD, 0xC1, 0xBA, 0xB1};

constexpr uint8_t kC332[11] = {0xC4, 0xB3, 0xC5, 0xC1, 0xC2, 0xC0, 0xDA, 0xBF, 0xD9, 0xC3, 0xB4};

// Bytes C0-DF; U+E8A0-U+E8A7 are glyphs of the program's own font.
constexpr uint16_t kTable[32] = {
    0x0020, 0x2570, 0x256D, 0x256E, 0x256F, 0x2514, 0x250C, 0x2510, 0x2518, 0x253C, 0x2502,
    0x2500, 0x2524, 0x251C, 0x252C, 0x2534, 0x2594, 0x2581, 0x2666, 0xE8A0, 0xE8A1, 0xE8A2,
    0xE8A3, 0x2590, 0x2584, 0x258C, 0x2580, 0xE8A4, 0xE8A5, 0xE8A6, 0xE8A7, 0x258C};

// Bytes B0-FF of the IBM 3161 set.
constexpr uint16_t kIbm3161[80] = {
    // B0-BF: superscripts, two blanks, triangles
    0x2070, 0x00B9, 0x00B2, 0x00B3, 0x2074, 0x2075, 0x2076, 0x2077, 0x2078, 0x2079,
    kBlank, kBlank, 0x25BA, 0x25C4, 0x25B2, 0x25BC,
    // C0-DF
    kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank,
    kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank,
    kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank,
    // E0-E9: subscripts
    0x2080, 0x2081, 0x2082, 0x2083, 0x2084, 0x2085, 0x2086, 0x2087, 0x2088, 0x2089,
    // EA-F8: box pieces and blocks
    0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x258C, 0x2590, 0x2500, 0x2584, 0x2580,
    0x251C, 0x2524, 0x2534, 0x252C, 0x2502,
    // F9-FF
    kBlank, 0x256E, 0x256F, 0x2570, 0x256D, 0x258C, kBlank};

// Every fourth byte from C0 of the IBM 3161 line set.
constexpr uint16_t kIbm3161Lines[11] = {0x250C, 0x2510, 0x2514, 0x2518, 0x252C, 0x2524,
                                        0x251C, 0x2534, 0x2500, 0x2502, 0x253C};

}  // namespace

int N7900GraphicsCombination(uint8_t b) {
    b &= 0x7F;
    return b <= 111 ? (b - 64) & 3 : -1;
}

uint16_t FamilyGlyph(uint8_t code, uint8_t b) {
    b &= 0x7F;
    switch (code) {
    case kSetN7900Graphics: {
        const int v = b < 64 ? b + 64 : b;
        if (v > 111) return kBlank;  // beyond the twelve glyph groups
        return Cp437(kN7900[v / 4 - 16]);
    }
    case kSetWyseGraphics: {
        const int i = b & 31;
        if (i == 0) return kBlank;
        if (i & 16) return Cp437(kWyse[i - 16]);
        return uint16_t(0x2400 + i);
    }
    case kSetC332Graphics: {
        const int i = b & 31;
        return i <= 21 ? Cp437(kC332[i % 11]) : kBlank;
    }
    case kSetTable: {
        const int v = b + 128;
        return v >= 0xC0 && v <= 0xDF ? kTable[v - 0xC0] : kBlank;
    }
    case kSetIbm3161: {
        const int v = b + 128;
        return v >= 0xB0 ? kIbm3161[v - 0xB0] : kBlank;
    }
    case kSetIbm3161Lines: {
        const int v = b + 128;
        if (v < 0xC0 || v > 0xEF || (v - 0xC0) % 4 != 0) return kBlank;
        const int i = (v - 0xC0) / 4;
        return i < 11 ? kIbm3161Lines[i] : kBlank;
    }
    default:
        // Sets without a table of their own (the Wyse bank set 20 among
        // them) show code page 437.
        return Cp437(b);
    }
}

}  // namespace qw::engine
