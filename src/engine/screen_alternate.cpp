// The alternate screen: a second buffer of exactly the screen's rows that
// full-screen programs draw on, so that the normal screen and its review
// lines are there again, untouched, when they end.
#include <algorithm>
#include <utility>

#include "engine/screen_buffer.h"
#include "engine/screen_internal.h"

namespace qw::engine {

using namespace detail;

namespace {

bool SameLayout(const ScreenBuffer& a, const ScreenBuffer& b) {
    return a.lineLength == b.lineLength && a.columns == b.columns && a.rows == b.rows;
}

// The status line belongs to the window, not to either screen: it goes
// with the buffer about to be shown.
void HandOverStatus(ScreenBuffer& from, ScreenBuffer& to) {
    to.status = std::move(from.status);
    to.statusColours = std::move(from.statusColours);
    from.status.clear();
    from.statusColours.clear();
}

}  // namespace

bool ShowAlternateScreen(Screen& s, bool clear) {
    if (s.alternateShown) return true;
    ScreenUpdate u(s);
    ScreenBuffer& b = s.buf;
    ScreenBuffer& alt = s.otherBuf;
    if (alt.cells.empty() || !SameLayout(alt, b)) {
        ScreenBuffer fresh;
        // The screen's rows, the status line's share and one more: no room
        // for review lines.
        if (!MakeBuffer(s, fresh, RequiredMemory(b.lineLength, b.totalRows), b.lineLength, b.rows,
                        s.term.colourTable[0]))
            return false;
        fresh.columns = b.columns;
        alt = std::move(fresh);
        clear = false;  // blank already
    }
    alt.firstVisibleColumn = b.firstVisibleColumn;
    HandOverStatus(b, alt);
    std::swap(s.buf, s.otherBuf);
    s.alternateShown = true;
    Repaint(s);
    if (clear) EraseScreen(s);
    return true;
}

void ShowNormalScreen(Screen& s, bool clearAlternate) {
    if (!s.alternateShown) return;
    ScreenUpdate u(s);
    const ScreenBuffer& alt = s.buf;
    const int lineLength = alt.lineLength, columns = alt.columns, rows = alt.rows;
    const int firstColumn = alt.firstVisibleColumn;
    const bool onStatus = OnStatusLine(s);
    HandOverStatus(s.buf, s.otherBuf);
    std::swap(s.buf, s.otherBuf);
    s.alternateShown = false;
    if (clearAlternate) s.otherBuf = ScreenBuffer{};
    ScreenBuffer& b = s.buf;
    auto& t = s.term;
    // The size may have changed while the alternate screen was shown.
    const bool sameLayout = b.lineLength == lineLength && b.columns == columns && b.rows == rows;
    if (!sameLayout && !FitBuffer(s, lineLength, columns, rows)) {
        // No memory to lay the normal screen out again: it keeps its size.
        b.status.resize(std::size_t(b.lineLength), Cell{32, t.reverseColour});
        b.statusColours.resize(std::size_t(b.lineLength), 0);
        t.bottomMargin = std::min(t.bottomMargin, b.rows);
        t.topMargin = std::min(t.topMargin, t.bottomMargin);
        t.rightMargin = std::min(t.rightMargin, b.lineLength);
        t.leftMargin = std::min(t.leftMargin, t.rightMargin);
        t.cursorRow = onStatus ? b.totalRows : std::min(t.cursorRow, b.rows);
        if (s.sink) s.sink->Resize(b.columns, b.totalRows);
    }
    b.firstVisibleColumn = std::clamp(firstColumn, 0, std::max(0, b.lineLength - b.columns));
    ClipCursor(s);
    Repaint(s);
}

}  // namespace qw::engine
