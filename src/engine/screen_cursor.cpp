#include <algorithm>

#include "engine/screen_buffer.h"
#include "engine/screen_internal.h"

namespace qw::engine {

using namespace detail;

void GotoRowCol(Screen& s, int row, int col) {
    ScreenUpdate u(s);
    s.term.cursorRow = std::clamp(row, 1, s.buf.rows);
    s.term.cursorCol = std::clamp(col, 1, s.buf.lineLength);
    s.term.marginWrapPending = false;
}

void GotoStatusLine(Screen& s, int col) {
    ScreenUpdate u(s);
    s.term.cursorRow = s.buf.totalRows;
    s.term.cursorCol = std::clamp(col, 1, s.buf.lineLength);
}

// To the left margin from it or right of it (and always in origin mode),
// else to column 1.
void CarriageReturn(Screen& s) {
    ScreenUpdate u(s);
    auto& t = s.term;
    const int left = LeftEdge(s);
    t.cursorCol = t.cursorCol >= left || t.originMode ? left : 1;
    t.marginWrapPending = false;
}

void LineFeed(Screen& s) {
    ScreenUpdate u(s);
    auto& t = s.term;
    if (OnStatusLine(s)) return;
    if (t.cursorRow == t.bottomMargin) {
        // Protect and block mode keep protected fields in place: no scrolling.
        // Outside the side margins the region does not scroll.
        if (MarginsCutLines(s)) {
            if (InsideSideMargins(s, CursorCell(s)))
                MoveLinesInMargins(s, t.topMargin, t.bottomMargin, 1, EraseCell(s, t.cursorRow));
        } else if (t.scrollingAllowed && t.protectMode == 0) {
            if (t.topMargin == 1 && t.bottomMargin == s.buf.rows)
                ScrollUp(s);
            else
                MoveLines(s, t.topMargin, t.bottomMargin, 1, EraseCell(s, t.cursorRow));
        } else if (!t.scrollingAllowed) {
            t.cursorRow = 1;
        }
    } else if (t.cursorRow < s.buf.rows) {
        ++t.cursorRow;
    }
}

void ReverseIndex(Screen& s) {
    ScreenUpdate u(s);
    auto& t = s.term;
    if (OnStatusLine(s)) return;
    // Outside the side margins the region does not scroll.
    if (t.cursorRow == t.topMargin) {
        if (InsideSideMargins(s, CursorCell(s))) ScrollRegionDown(s, 1);
    } else if (t.cursorRow > 1) {
        --t.cursorRow;
    }
}

void TabForward(Screen& s, int count) {
    ScreenUpdate u(s);
    count = std::clamp(count, 0, s.buf.lineLength);
    // From inside the side margins a tab stops at the right one.
    const int last = CursorCell(s) <= RightEdge(s) ? RightEdge(s) : s.buf.lineLength;
    for (int i = 0; i < count; ++i) s.term.cursorCol = NextTabStop(s.term.tabs, CursorCell(s), last);
    s.term.marginWrapPending = false;
}

void TabBackward(Screen& s, int count) {
    ScreenUpdate u(s);
    count = std::clamp(count, 0, s.buf.lineLength);
    for (int i = 0; i < count; ++i) s.term.cursorCol = PreviousTabStop(s.term.tabs, CursorCell(s));
    s.term.marginWrapPending = false;
}

}  // namespace qw::engine
