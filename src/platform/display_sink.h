#pragma once
#include <cstdint>

namespace qw::platform {

// One character cell: a UTF-16 code unit and its resolved attribute. The
// extended colours a cell is painted in (an entry of CellColours(), 0 for
// none: the attribute's colours then apply) lie in an array beside the
// cells: four-byte cells are written several at a time, and the colours,
// the same for a whole run, are one fill.
struct Cell {
    uint16_t ch = 32;
    uint16_t attr = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Attribute bits above the colours, blink and underline (bits 0-9), the same
// in every display mode.
inline constexpr uint16_t kAttrDim = 0x0400;
inline constexpr uint16_t kAttrItalic = 0x0800;
inline constexpr uint16_t kAttrStrike = 0x1000;
inline constexpr uint16_t kAttrRenditions = kAttrDim | kAttrItalic | kAttrStrike;
// A character two cells wide: the left cell holds it (kAttrWideLead), the
// right one (kAttrWideTail) shows nothing itself.
inline constexpr uint16_t kAttrWideLead = 0x2000;
inline constexpr uint16_t kAttrWideTail = 0x4000;
inline constexpr uint16_t kAttrWide = kAttrWideLead | kAttrWideTail;
// What the host's renditions and the emulations' colour bits may set.
inline constexpr uint16_t kAttrColourBits = 0x03FF;

inline constexpr uint16_t kWideTailChar = 0;
inline constexpr bool IsWideLead(const Cell& c) { return (c.attr & kAttrWideLead) != 0; }
inline constexpr bool IsWideTail(const Cell& c) { return (c.attr & kAttrWideTail) != 0; }

// Where the screen buffer keeps the window's display image in step.
// Rows and columns are 1-based; the row after the last emulated row is the
// status line. Painting happens later, from the image, in the window.
class DisplaySink {
public:
    virtual ~DisplaySink() = default;
    // The image now has `columns` columns and `totalRows` rows (status included).
    virtual void Resize(int columns, int totalRows) = 0;
    // Cells [col, col+count) of `row` now hold `cells`, in the extended
    // `colours` (one per cell; nullptr for none).
    virtual void DrawCells(int row, int col, const Cell* cells, int count, const uint16_t* colours = nullptr) = 0;
    // Rows top..bottom move up by n (n > 0) or down by -n (n < 0); the rows
    // that come free are left for the caller to draw.
    virtual void ScrollRows(int top, int bottom, int n) = 0;
    virtual void SetCursor(int row, int col, bool visible) = 0;
    virtual void Beep() = 0;
};

}  // namespace qw::platform
