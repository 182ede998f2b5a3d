#include <algorithm>

#include "engine/screen_buffer.h"
#include "engine/screen_internal.h"

namespace qw::engine {

using namespace detail;

namespace {

// The last row that lines may move through from the cursor row: the bottom
// margin, or for the protected forms the row before the first row (from
// the cursor row on) that holds a protected cell.
int BlockEnd(Screen& s, bool protectedAware) {
    int end = std::min(s.term.bottomMargin, s.buf.rows);
    if (!protectedAware) return end;
    for (int r = s.term.cursorRow; r <= end; ++r) {
        const uint8_t* f = RowFlags(s, r);
        if (std::any_of(f, f + s.buf.lineLength, [](uint8_t v) { return v & kProtectedFlag; })) return r - 1;
    }
    return end;
}

// Lines move only for a cursor between the side margins, and only the
// part of them between the margins.
void Insert(Screen& s, int n, bool protectedAware) {
    ScreenUpdate u(s);
    if (OnStatusLine(s) || n <= 0 || !InsideSideMargins(s, CursorCell(s))) return;
    int row = s.term.cursorRow, end = BlockEnd(s, protectedAware);
    if (row > end) return;
    MoveLinesInMargins(s, row, end, -std::min(n, end - row + 1), {Cell{32, s.term.colourTable[0]}});
}

void Delete(Screen& s, int n, bool protectedAware) {
    ScreenUpdate u(s);
    if (OnStatusLine(s) || n <= 0 || !InsideSideMargins(s, CursorCell(s))) return;
    int row = s.term.cursorRow, end = BlockEnd(s, protectedAware);
    if (row > end) return;
    MoveLinesInMargins(s, row, end, std::min(n, end - row + 1), EraseCell(s, row));
}

}  // namespace

void InsertLines(Screen& s, int n) { Insert(s, n, false); }
void DeleteLines(Screen& s, int n) { Delete(s, n, false); }
void InsertLinesProtected(Screen& s, int n) { Insert(s, n, true); }
void DeleteLinesProtected(Screen& s, int n) { Delete(s, n, true); }

}  // namespace qw::engine
