#pragma once
#include <cstdint>

namespace qw::platform {

// One character cell: a UTF-16 code unit and its resolved attribute.
struct Cell {
    uint16_t ch = 32;
    uint16_t attr = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Where the screen buffer keeps the window's display image in step.
// Rows and columns are 1-based; the row after the last emulated row is the
// status line. Painting happens later, from the image, in the window.
class DisplaySink {
public:
    virtual ~DisplaySink() = default;
    // The image now has `columns` columns and `totalRows` rows (status included).
    virtual void Resize(int columns, int totalRows) = 0;
    // Cells [col, col+count) of `row` now hold `cells`.
    virtual void DrawCells(int row, int col, const Cell* cells, int count) = 0;
    // Rows top..bottom move up by n (n > 0) or down by -n (n < 0); the rows
    // that come free are left for the caller to draw.
    virtual void ScrollRows(int top, int bottom, int n) = 0;
    virtual void SetCursor(int row, int col, bool visible) = 0;
    virtual void Beep() = 0;
};

}  // namespace qw::platform
