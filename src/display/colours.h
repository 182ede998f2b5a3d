#pragma once
// The palette, the colour table defaults and the six display modes that
// decide what attribute bits 7, 8 and 9 mean on the screen.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "display/canvas.h"

namespace qw::display {

using Palette = std::array<Rgb, 16>;
using ColourTable = std::array<uint16_t, 16>;

// Black, blue, green, cyan, red, magenta, brown, light grey, then the bright set.
const Palette& DefaultPalette();
// Indexed by bold 1, blink 2, reverse 4, underline 8.
const ColourTable& DefaultColourTable();
constexpr uint16_t kDefaultScreenAttribute = 0x0F;
// The dialog's colour and monochrome defaults, in display mode 5 encoding.
const ColourTable& ColourDefaultsMode5();
const ColourTable& MonochromeDefaultsMode5();

enum class DisplayMode : uint8_t {
    UlBright = 0,  // bit 7 underline, backgrounds bright
    UlDim = 1,     // bit 7 underline, backgrounds as stored
    BlBright = 2,  // bit 7 blink, backgrounds bright
    BlDim = 3,     // bit 7 blink, backgrounds as stored
    Bg = 4,        // bit 7 bright background
    Full = 5,      // bit 7 bright background, bit 8 blink, bit 9 underline
};
constexpr DisplayMode kDefaultDisplayMode = DisplayMode::Full;

// "ULBRIGHT" ... "FULL"; the PALETTE command words.
std::string_view DisplayModeName(DisplayMode mode);
std::optional<DisplayMode> DisplayModeFromName(std::string_view upperWord);
std::optional<DisplayMode> DisplayModeFromByte(int value);

// How one run of attribute `attr` is drawn.
struct RunColours {
    uint8_t foreground = 7;  // palette indices
    uint8_t background = 0;
    bool underline = false;
    bool blinks = false;  // the run takes part in the attribute blink
};

// phaseOn: the half of the blink period in which blinking text is hidden.
RunColours ResolveRunColours(uint16_t attr, DisplayMode mode, bool phaseOn);
// The background index the run shows, by the same mode rules (used to decide
// whether a background picture shows through).
uint8_t BackgroundIndex(uint16_t attr, DisplayMode mode);
// Cells with this attribute change with the blink phase in this mode.
bool AttributeBlinks(uint16_t attr, DisplayMode mode);
// The steady cursor: foreground bits 0-2 and background bits 4-6 exchanged,
// the intensity bit dropped, bit 7 and above kept.
uint16_t SwapCursorColours(uint16_t attr);

// SETCOLOR: "NORMAL" or nothing returns to the type's own attribute mode
// (index 0 when the descriptor has character attributes, else 254); two
// hexadecimal digits and "H", or a decimal number up to 65535, give an
// explicit colour (index 255). Anything else fails.
struct CurrentColour {
    int attributeIndex = 0;
    uint16_t explicitColour = 0;
};
std::optional<CurrentColour> ParseSetColour(std::string_view argument, bool characterAttributes);

}  // namespace qw::display
