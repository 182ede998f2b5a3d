#include "engine/review.h"

#include <algorithm>

namespace qw::engine {

namespace {

// Shows the ring from `linesBack` lines before the live top line.
void ShowFrom(Screen& s, ReviewState& r) {
    const int total = std::max(s.buf.totalLines, 1);
    s.buf.topLine = ((r.liveTopLine - r.linesBack) % total + total) % total;
    s.buf.reviewLine = s.buf.topLine;
    Repaint(s);
}

}  // namespace

void BeginReview(Screen& s, ReviewState& r) {
    r.active = true;
    r.linesBack = 0;
    r.liveTopLine = s.buf.topLine;
    r.liveFirstColumn = s.buf.firstVisibleColumn;
    s.buf.savedTopLine = s.buf.topLine;
    s.buf.reviewLine = s.buf.topLine;
}

bool MoveReview(Screen& s, ReviewState& r, ReviewMove move) {
    if (!r.active) return false;
    const int rows = s.buf.rows;
    // What the ring holds before the screen's own rows; the alternate
    // screen keeps none.
    const int most = s.alternateShown ? 0 : std::max(0, s.buf.totalLines - rows - 1);
    const int before = r.linesBack;
    switch (move) {
    case ReviewMove::Up: r.linesBack = std::min(r.linesBack + 1, most); break;
    case ReviewMove::Down: r.linesBack = std::max(r.linesBack - 1, 0); break;
    case ReviewMove::PageUp: r.linesBack = std::min(r.linesBack + rows, most); break;
    case ReviewMove::PageDown: r.linesBack -= std::min(r.linesBack, rows); break;
    case ReviewMove::Left:
    case ReviewMove::Right:
    case ReviewMove::Home:
    case ReviewMove::End: {
        const int was = s.buf.firstVisibleColumn;
        const int col = move == ReviewMove::Left    ? was - 1
                        : move == ReviewMove::Right ? was + 1
                        : move == ReviewMove::Home  ? 0
                                                    : s.buf.lineLength - s.buf.columns;
        SetFirstVisibleColumn(s, col);
        return s.buf.firstVisibleColumn != was;
    }
    }
    if (r.linesBack == before) return false;
    ShowFrom(s, r);
    return true;
}

void EndReview(Screen& s, ReviewState& r) {
    if (!r.active) return;
    r.active = false;
    r.linesBack = 0;
    s.buf.topLine = r.liveTopLine;
    s.buf.reviewLine = s.buf.savedTopLine = r.liveTopLine;
    s.buf.firstVisibleColumn = r.liveFirstColumn;
    Repaint(s);
}

}  // namespace qw::engine
