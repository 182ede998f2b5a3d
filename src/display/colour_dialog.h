#pragma once
// What the colour dialogs show and change: the sixteen colour-table entries
// with their combination labels, the display mode as the dialog presents it,
// the colours of one entry, and the palette with its colour names.
#include <functional>
#include <string>

#include "display/colours.h"

namespace qw::display {

// "Normal Text", "Bold", ... "Bold Blink Reverse Underline" (bold 1, blink 2,
// reverse 4, underline 8).
std::string ColourEntryLabel(int index);
// "Black" ... "White", in palette order.
std::string PaletteColourName(int index);

// The display mode as the dialog offers it: "Full attributes", or "8 bit
// attributes" with bit 7 as "Underline", "Blink" or "Off" and the "Bright
// Backgrounds" box (which "Off" disables).
struct AttributeType {
    enum class Bit7 { Off, Blink, Underline };
    bool full = true;
    Bit7 bit7 = Bit7::Off;
    bool brightBackgrounds = false;
    friend bool operator==(const AttributeType&, const AttributeType&) = default;
};
AttributeType AttributeTypeForMode(DisplayMode mode);
DisplayMode ModeForAttributeType(const AttributeType& type);

// The colours of one entry as "Select Colors" shows them.
struct EntryColours {
    int foreground = 7, background = 0;  // palette indices
    bool blink = false, underline = false;
    friend bool operator==(const EntryColours&, const EntryColours&) = default;
};
// How many backgrounds, and whether blink and underline, the mode can store.
int BackgroundChoices(DisplayMode mode);
bool ModeHasBlink(DisplayMode mode);
bool ModeHasUnderline(DisplayMode mode);
EntryColours SplitEntry(uint16_t entry, DisplayMode mode);
uint16_t JoinEntry(const EntryColours& colours, DisplayMode mode);

// Re-encodes a colour table from one display mode to another (the terminal
// engine's rule); unset, tables are taken as they are.
using ColourTableConverter = std::function<ColourTable(const ColourTable&, DisplayMode from, DisplayMode to)>;

struct ColourSettings {
    ColourTable table = DefaultColourTable();
    DisplayMode mode = kDefaultDisplayMode;
    Palette palette = DefaultPalette();
};

// "Use color defaults" and "Use monochrome defaults" in the given mode.
ColourTable DefaultsForMode(bool monochrome, DisplayMode mode, const ColourTableConverter& convert);

}  // namespace qw::display
