#pragma once
#include <array>
#include <cstdint>

#include "engine/tab_stops.h"

namespace qw::engine {

// Resolved attribute per combination of bold 1, blink 2, reverse 4, underline 8.
using ColourTable = std::array<uint16_t, 16>;
inline constexpr ColourTable kDefaultColourTable = {0x0F, 0x07, 0x8F, 0x87, 0x78, 0x01,
                                                    0xF8, 0xF0, 0x09, 0x01, 0x89, 0x81,
                                                    0x79, 0x71, 0xF9, 0xF1};

// Attribute index values beyond the 16 combinations.
inline constexpr int kEmbeddedAttributes = 254;  // take the attribute of the field
inline constexpr int kExplicitColour = 255;      // use TerminalState::explicitColour

enum class WrapMode : uint8_t {
    Wrap = 0,       // next character after the last column goes to the next line
    NoWrap = 1,     // the last column is overwritten
    WrapCrLf = 2,   // the interpreter writes its CR LF first, then as Wrap
};

// What every emulation shares: cursor, margins, modes and the current
// attribute. One per page.
struct TerminalState {
    // 1-based; the column may be line length + 1 while a wrap is pending.
    int cursorRow = 1, cursorCol = 1;
    int topMargin = 1, bottomMargin = 24;
    int leftMargin = 1, rightMargin = 80;
    // The VT420's left and right margins are on (DECLRMM): scrolling, line
    // and character editing and the wrap of written text keep inside them.
    bool leftRightMargins = false;
    // Written text reached the right margin (with the margins on, the
    // cursor waits there): the next character goes to the left margin of
    // the next line.
    bool marginWrapPending = false;
    bool originMode = false;
    bool scrollingAllowed = true;
    WrapMode wrapMode = WrapMode::Wrap;
    bool insertMode = false;
    int attributeIndex = 0;
    uint16_t explicitColour = 0x0F;
    // What every attribute mode adds to the written cells: dim, italic and
    // strike-through (platform::kAttrRenditions), and the extended colours
    // (an entry of platform::CellColours()).
    uint16_t renditions = 0;
    uint16_t extendedColours = 0;
    ColourTable colourTable = kDefaultColourTable;
    int colourSet = 0;
    // Status line colour and "reverse" of some families.
    uint16_t reverseColour = 0x70;
    // Index bits ORed into the combination of protected characters.
    uint8_t protectFieldBits = 1;
    // 0 off; 1 and 2 written cells are protected; 3 keep the flags of
    // overwritten cells.
    uint8_t writeProtection = 0;
    // 0 off; 1 protect mode; 2 block mode.
    uint8_t protectMode = 0;
    bool eraseUsesCurrentAttribute = false;
    bool cursorVisible = true;
    TabStops tabs = SettingsDefaultTabStops();
};

}  // namespace qw::engine
