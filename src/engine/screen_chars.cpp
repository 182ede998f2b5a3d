#include <algorithm>

#include "engine/screen_buffer.h"
#include "engine/screen_internal.h"

namespace qw::engine {

using namespace detail;

namespace {

// Cells fromCol..lastCol move by n (right when n > 0) inside that range.
void Shift(Screen& s, int row, int fromCol, int lastCol, int n, BlankCell fill) {
    Cell* cells = RowCells(s, row);
    if (!cells || n == 0) return;
    uint8_t* flags = RowFlags(s, row);
    fromCol = std::max(fromCol, 1);
    lastCol = std::min(lastCol, s.buf.lineLength);
    if (fromCol > lastCol) return;
    // A pair at either edge would be cut in two by the move: it goes.
    DissolveWideEdges(s, row, fromCol, lastCol);
    if (fill.colours) MarkColoured(s, row);
    int width = lastCol - fromCol + 1;
    int count = std::min(std::abs(n), width);
    Cell* c = cells + (fromCol - 1);
    uint8_t* f = flags ? flags + (fromCol - 1) : nullptr;
    uint16_t* k = RowColours(s, row) + (fromCol - 1);
    if (n > 0) {
        std::copy_backward(c, c + (width - count), c + width);
        if (f) std::copy_backward(f, f + (width - count), f + width);
        std::copy_backward(k, k + (width - count), k + width);
        Blank(c, f, k, count, fill);
        // Inserted blanks stand among the line's text (see EraseSpan).
        if (f) std::fill_n(f, count, kWrittenFlag);
        // The left half of a pair pushed out at the end stays alone.
        if (IsWideLead(c[width - 1])) Unpair(c[width - 1]);
    } else {
        std::copy(c + count, c + width, c);
        if (f) std::copy(f + count, f + width, f);
        std::copy(k + count, k + width, k);
        Blank(c + (width - count), f ? f + (width - count) : nullptr, k + (width - count), count, fill);
        // The right half of a pair whose left half was deleted.
        if (IsWideTail(c[0])) Unpair(c[0]);
    }
    DrawSpan(s, row, fromCol, lastCol);
}

// The last column of the cursor's field: before the next field start on
// the row, else the end of the line.
int FieldEnd(Screen& s) {
    const uint8_t* f = RowFlags(s, s.term.cursorRow);
    if (!f) return s.buf.lineLength;
    for (int c = CursorCell(s) + 1; c <= s.buf.lineLength; ++c)
        if (f[c - 1] & kFieldStartFlag) return c - 1;
    return s.buf.lineLength;
}

}  // namespace

void ShiftRight(Screen& s, int row, int fromCol, int lastCol, int n) {
    ScreenUpdate u(s);
    if (n > 0) Shift(s, row, fromCol, lastCol, n, EraseCell(s, row));
}

void ShiftLeft(Screen& s, int row, int fromCol, int lastCol, int n) {
    ScreenUpdate u(s);
    if (n > 0) Shift(s, row, fromCol, lastCol, -n, EraseCell(s, row));
}

// Characters shift up to the right margin, for a cursor between the margins.
void InsertChars(Screen& s, int n) {
    if (InsideSideMargins(s, CursorCell(s))) ShiftRight(s, s.term.cursorRow, CursorCell(s), RightEdge(s), n);
}
void DeleteChars(Screen& s, int n) {
    if (InsideSideMargins(s, CursorCell(s))) ShiftLeft(s, s.term.cursorRow, CursorCell(s), RightEdge(s), n);
}
void InsertCharsProtected(Screen& s, int n) { ShiftRight(s, s.term.cursorRow, CursorCell(s), FieldEnd(s), n); }
void DeleteCharsProtected(Screen& s, int n) { ShiftLeft(s, s.term.cursorRow, CursorCell(s), FieldEnd(s), n); }

void ShiftScreenLeft(Screen& s, int n) {
    ScreenUpdate u(s);
    if (n <= 0) return;
    for (int r = 1; r <= s.buf.rows; ++r) Shift(s, r, 1, s.buf.lineLength, -n, EraseCell(s, r));
}

void ShiftScreenRight(Screen& s, int n) {
    ScreenUpdate u(s);
    if (n <= 0) return;
    for (int r = 1; r <= s.buf.rows; ++r) Shift(s, r, 1, s.buf.lineLength, n, EraseCell(s, r));
}

}  // namespace qw::engine
