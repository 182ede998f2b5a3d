#pragma once
// Helpers shared by the files of the screen buffer; not for other callers.

#include <cstddef>

#include "engine/screen_buffer.h"

namespace qw::engine::detail {

// Draws cells c1..c2 of `row` from the buffer into the display image (the
// part inside the horizontal viewport).
void DrawSpan(Screen& s, int row, int c1, int c2);
void DrawRows(Screen& s, int r1, int r2);
// Scrolls image rows top..bottom by n (up when n > 0).
void SinkScroll(Screen& s, int top, int bottom, int n);

void Blank(Cell* cells, uint8_t* flags, uint16_t* colours, int n, BlankCell fill);

// Cells of screen row `row` may now hold extended colours.
inline void MarkColoured(Screen& s, int row) {
    if (row >= 1 && row <= s.buf.rows) s.buf.colouredLines[std::size_t(RingLine(s.buf, row))] = 1;
}
// The whole of ring line `line` becomes `fill` (its flags 0); its colours
// are written only where it may hold some or the fill has them.
void BlankRingLine(ScreenBuffer& b, int line, BlankCell fill);

// One half of a character two cells wide as a blank of its colours.
inline void Unpair(Cell& c) {
    c.ch = 32;
    c.attr &= uint16_t(~platform::kAttrWide);
}

// Characters two cells wide whose pair crosses the edges of cells c1..c2 of
// `row`, which are about to be overwritten or erased: the half outside
// becomes a blank of its attribute.
void SplitWideEdges(Screen& s, int row, int c1, int c2);
// Cells c1..c2 are about to move inside that range: a pair crossing either
// edge becomes two blanks, so that no half moves away from the other.
void DissolveWideEdges(Screen& s, int row, int c1, int c2);
// Keeps the cursor inside the screen (column up to line length + 1).
void ClipCursor(Screen& s);
// The cursor column as a cell column (a pending wrap counts as the last).
int CursorCell(const Screen& s);
bool OnStatusLine(const Screen& s);

// Lines top..bottom of the screen move up (n > 0) or down (n < 0) by |n|;
// the lines that come free are `fill`. Buffer and window.
void MoveLines(Screen& s, int top, int bottom, int n, BlankCell fill);
// The same for the part of those lines between the side edges (LeftEdge,
// RightEdge): the whole lines when the margins cut none of them.
void MoveLinesInMargins(Screen& s, int top, int bottom, int n, BlankCell fill);

// An embedded attribute flows from (row, col) up to the cell before the next
// field start, across rows: the cells take `attr`, and their protected bit
// becomes `protect` unless it is -1.
void PropagateField(Screen& s, int row, int col, uint16_t attr, int protect);

// Allocates `bytes` of cell memory (and its flags) into b, through the
// probe. False leaves b as it was.
bool AllocateBuffer(const Screen& s, ScreenBuffer& b, std::size_t bytes);
// Bytes the ring needs to hold the screen, its status line and one more.
std::size_t RequiredMemory(int lineLength, int totalRows);
// Brings the current buffer to `lineLength` cells a line and columns x
// rows, keeping its newest lines; rows that come into view are blank. False
// (the buffer as it was) when no memory can be had.
bool FitBuffer(Screen& s, int lineLength, int columns, int rows);
// A blank buffer of `bytes` laid out for columns x rows.
bool MakeBuffer(const Screen& s, ScreenBuffer& b, std::size_t bytes, int columns, int rows,
                uint16_t blankAttr);

}  // namespace qw::engine::detail
