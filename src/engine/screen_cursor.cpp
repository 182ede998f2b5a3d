#include <algorithm>

#include "engine/screen_buffer.h"
#include "engine/screen_internal.h"

namespace qw::engine {

using namespace detail;

void GotoRowCol(Screen& s, int row, int col) {
    ScreenUpdate u(s);
    s.term.cursorRow = std::clamp(row, 1, s.buf.rows);
    s.term.cursorCol = std::clamp(col, 1, s.buf.lineLength);
}

void GotoStatusLine(Screen& s, int col) {
    ScreenUpdate u(s);
    s.term.cursorRow = s.buf.totalRows;
    s.term.cursorCol = std::clamp(col, 1, s.buf.lineLength);
}

void CarriageReturn(Screen& s) {
    ScreenUpdate u(s);
    s.term.cursorCol = 1;
}

void LineFeed(Screen& s) {
    ScreenUpdate u(s);
    auto& t = s.term;
    if (OnStatusLine(s)) return;
    if (t.cursorRow == t.bottomMargin) {
        // Protect and block mode keep protected fields in place: no scrolling.
        if (t.scrollingAllowed && t.protectMode == 0) {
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
    if (t.cursorRow == t.topMargin)
        ScrollRegionDown(s, 1);
    else if (t.cursorRow > 1)
        --t.cursorRow;
}

void TabForward(Screen& s, int count) {
    ScreenUpdate u(s);
    count = std::clamp(count, 0, s.buf.lineLength);
    for (int i = 0; i < count; ++i)
        s.term.cursorCol = NextTabStop(s.term.tabs, CursorCell(s), s.buf.lineLength);
}

void TabBackward(Screen& s, int count) {
    ScreenUpdate u(s);
    count = std::clamp(count, 0, s.buf.lineLength);
    for (int i = 0; i < count; ++i) s.term.cursorCol = PreviousTabStop(s.term.tabs, CursorCell(s));
}

}  // namespace qw::engine
