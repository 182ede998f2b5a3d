// Embedded attributes and the cursor motions of protected forms.
#include <algorithm>

#include "engine/screen_buffer.h"
#include "engine/screen_internal.h"

namespace qw::engine {

using namespace detail;

namespace {

constexpr uint8_t kSkipped = kProtectedFlag | kFieldStartFlag;

// Cells of the screen rows as one sequence, 0-based.
struct Positions {
    Screen& s;
    int len, count;
    explicit Positions(Screen& sc) : s(sc), len(sc.buf.lineLength), count(sc.buf.rows * sc.buf.lineLength) {}
    int Of(int row, int col) const { return (row - 1) * len + (col - 1); }
    uint8_t Flags(int p) const { return FlagsAt(s, p / len + 1, p % len + 1); }
    int Wrap(int p) const { return ((p % count) + count) % count; }
    void MoveTo(int p) {
        s.term.cursorRow = p / len + 1;
        s.term.cursorCol = p % len + 1;
    }
};

}  // namespace

namespace detail {

void PropagateField(Screen& s, int row, int col, uint16_t attr, int protect) {
    for (; row <= s.buf.rows; ++row, col = 1) {
        Cell* cells = RowCells(s, row);
        uint8_t* flags = RowFlags(s, row);
        int first = 0, last = 0;
        for (; col <= s.buf.lineLength; ++col) {
            uint8_t& f = flags[col - 1];
            if (f & kFieldStartFlag) break;
            if (protect >= 0) f = protect ? uint8_t(f | kProtectedFlag) : uint8_t(f & ~kProtectedFlag);
            if (cells[col - 1].attr != attr) {
                cells[col - 1].attr = attr;
                if (!first) first = col;
                last = col;
            }
        }
        if (first) DrawSpan(s, row, first, last);
        if (col <= s.buf.lineLength) return;
    }
}

}  // namespace detail

bool NextUnprotected(Screen& s, int direction) {
    ScreenUpdate u(s);
    if (OnStatusLine(s)) return true;
    Positions pos(s);
    int start = pos.Of(s.term.cursorRow, CursorCell(s));
    int step = direction < 0 ? -1 : 1;
    for (int i = 0; i < pos.count; ++i) {
        int p = pos.Wrap(start + i * step);
        if (!(pos.Flags(p) & kSkipped)) {
            if (i) pos.MoveTo(p);
            return true;
        }
    }
    return false;
}

void FieldTab(Screen& s, bool useTabStops) {
    ScreenUpdate u(s);
    if (OnStatusLine(s)) return;
    Positions pos(s);
    int start = pos.Of(s.term.cursorRow, CursorCell(s));
    int best = -1;  // distance forward from the cursor
    int i = 1;
    for (; i < pos.count && !(pos.Flags(pos.Wrap(start + i)) & kFieldStartFlag); ++i) {
    }
    for (; i < pos.count; ++i) {
        if (!(pos.Flags(pos.Wrap(start + i)) & kSkipped)) {
            best = i;
            break;
        }
    }
    if (useTabStops) {
        int col = CursorCell(s);
        int tab = NextTabStop(s.term.tabs, col, s.buf.lineLength);
        if (tab > col && (best < 0 || tab - col < best)) best = tab - col;
    }
    if (best > 0) pos.MoveTo(pos.Wrap(start + best));
}

void SetFieldAttribute(Screen& s, int bits, int kind) {
    ScreenUpdate u(s);
    if (OnStatusLine(s)) return;
    auto& t = s.term;
    uint16_t attr = t.colourTable[std::size_t(bits & 15)];
    if (bits & 16) attr = uint16_t((attr & 0xF0) | ((attr >> 4) & 7));  // invisible: ink as paper
    int protect = (bits & 32) ? 1 : 0;
    int row = t.cursorRow, col = CursorCell(s);
    RowCells(s, row)[col - 1] = Cell{32, attr};
    RowFlags(s, row)[col - 1] = uint8_t(kFieldStartFlag | protect);
    DrawSpan(s, row, col, col);
    PropagateField(s, row, col + 1, attr, protect);
    if (kind == 0) t.cursorCol = col + 1;
}

}  // namespace qw::engine
