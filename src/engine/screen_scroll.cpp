#include <algorithm>

#include "engine/screen_buffer.h"
#include "engine/screen_internal.h"

namespace qw::engine {

using namespace detail;

namespace {

void ShowScrollNow(Screen& s) {
    s.pendingScrolls = 0;
    SinkScroll(s, 1, s.buf.rows, 1);
    DrawRows(s, s.buf.rows, s.buf.rows);
}

}  // namespace

void ScrollUp(Screen& s) {
    ScreenUpdate u(s);
    auto& b = s.buf;
    b.topLine = (b.topLine + 1) % b.totalLines;
    BlankRingLine(b, RingLine(b, b.rows), EraseCell(s, b.rows));
    switch (s.config.jumpScroll) {
        case 0:
            ShowScrollNow(s);
            break;
        case 50:
            if (++s.pendingScrolls > b.rows / 2)
                Repaint(s);
            else if (s.pendingScrolls == 1 && s.bytesWaiting < 100)
                ShowScrollNow(s);
            break;
        default:
            if (++s.pendingScrolls > b.rows) Repaint(s);
            break;
    }
}

void ScrollRegionUp(Screen& s, int n) {
    ScreenUpdate u(s);
    const auto& t = s.term;
    int height = t.bottomMargin - t.topMargin + 1;
    if (n <= 0 || height <= 0) return;
    n = std::min(n, height);
    if (MarginsCutLines(s)) return MoveLinesInMargins(s, t.topMargin, t.bottomMargin, n, EraseCell(s, t.bottomMargin));
    if (t.topMargin == 1 && t.bottomMargin == s.buf.rows) {
        for (int i = 0; i < n; ++i) ScrollUp(s);
        return;
    }
    MoveLines(s, t.topMargin, t.bottomMargin, n, EraseCell(s, t.bottomMargin));
}

void ScrollRegionDown(Screen& s, int n) {
    ScreenUpdate u(s);
    const auto& t = s.term;
    int height = t.bottomMargin - t.topMargin + 1;
    if (n <= 0 || height <= 0) return;
    MoveLinesInMargins(s, t.topMargin, t.bottomMargin, -std::min(n, height), EraseCell(s, t.topMargin));
}

void PushScreenToReview(Screen& s) {
    ScreenUpdate u(s);
    auto& b = s.buf;
    b.topLine = (b.topLine + b.rows) % b.totalLines;
    for (int r = 1; r <= b.rows; ++r) BlankRingLine(b, RingLine(b, r), EraseCell(s, r));
    Repaint(s);
}

}  // namespace qw::engine
