#pragma once
#include <cstdint>

// The character sets that GL and GR can show, by their codes, and the
// mapping of a byte through one of them.

namespace qw::engine {

enum CharsetCode : uint8_t {
    kSetAscii = 0,          // ASCII, or a national replacement set by its variant
    kSetN7900Graphics = 1,
    kSetDecGraphics = 2,    // DEC Special Graphics (line drawing)
    kSetWyseText = 3,
    kSetWyseGraphics = 4,
    kSetPcHigh = 5,
    kSetOemHigh = 6,
    kSetPcControls = 7,
    kSetLatin1 = 8,         // ISO Latin-1 supplement
    kSetGraphicsData = 9,
    kSetControlDisplay = 10,
    kSetControlDisplaySome = 11,
    kSetC332Graphics = 12,
    kSetTable = 13,
    kSetMultiByte = 14,     // the current code page or character-set file
    kSetUserSupplemental = 15,
    kSetDecSupplemental = 16,
    kSetDecTechnical = 17,
    kSetIbm3161 = 18,
    kSetIbm3161Lines = 19,
    kSetOemHighScoansi = 21,
};

// National replacement variants of code 0.
enum NationalVariant : uint8_t {
    kNrcNone = 0, kNrcUk, kNrcFinnish, kNrcFrench, kNrcFrenchCanadian, kNrcGerman,
    kNrcItalian, kNrcSwedish, kNrcSpanish, kNrcNorwegianDanish, kNrcSwiss, kNrcZ,
};

// UTF-16 of code page 437 byte b (the OEM code page of the program's font):
// controls show as their glyphs.
uint16_t Cp437(uint8_t b);

// The character that byte b (32-127 after bit 7 is removed) shows in set
// `code` with national variant `national`. Sets without a glyph for the byte
// give a blank.
uint16_t MapGraphic(uint8_t code, uint8_t national, uint8_t b);

// The glyph of byte b in one of the family sets (N7900, Wyse, C332, table,
// IBM 3161); code page 437 for any other code.
uint16_t FamilyGlyph(uint8_t code, uint8_t b);
// Writing byte b in the N7900 graphics set selects this attribute
// combination; -1 for bytes beyond the set.
int N7900GraphicsCombination(uint8_t b);

}  // namespace qw::engine
