// Embedded attributes and the cursor motions of protected forms.
#include <algorithm>
#include <cstring>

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

// The first screen row from `row` on whose line may hold a field start, or 0.
// The marks of the rows lie in the ring in at most two pieces.
int NextMarkedRow(const ScreenBuffer& b, int row) {
    while (row >= 1 && row <= b.rows) {
        const std::size_t line = std::size_t(RingLine(b, row));
        if (line >= b.fieldLines.size()) break;
        const std::size_t n = std::min(std::size_t(b.rows - row + 1), b.fieldLines.size() - line);
        const uint8_t* marks = b.fieldLines.data() + line;
        if (const void* hit = std::memchr(marks, 1, n)) return row + int(static_cast<const uint8_t*>(hit) - marks);
        row += int(n);
    }
    return 0;
}

// The distance from cell `start` of the first cell at a distance in
// [from, to), wrapping past the last row, that has one of `bits` (or, when
// `set` is false, none of them); -1 when there is none. The rows' flags are
// read a piece of a row at a time; a search for field starts passes over the
// lines marked as having none, and unmarks a line it read whole in vain.
int Seek(Screen& s, int start, int from, int to, uint8_t bits, bool set) {
    ScreenBuffer& b = s.buf;
    const int len = b.lineLength, count = b.rows * len;
    const bool seekingFields = set && bits == kFieldStartFlag;
    for (int d = from; d < to;) {
        const int p = (start + d) % count;
        const int row = p / len + 1, col = p % len;
        const int n = std::min(len - col, to - d);
        uint8_t& mark = b.fieldLines[std::size_t(RingLine(b, row))];
        if (seekingFields && !mark) {
            // On to the next marked row, or past the last row.
            const int next = NextMarkedRow(b, row + 1);
            d += (next ? (next - 1) * len : count) - p;
            continue;
        }
        const uint8_t* f = RowFlags(s, row) + col;
        for (int k = 0; k < n; ++k) {
            if (((f[k] & bits) != 0) == set) {
                s.cellsSearched += uint64_t(k + 1);
                return d + k;
            }
        }
        s.cellsSearched += uint64_t(n);
        if (seekingFields && n == len) mark = 0;
        d += n;
    }
    return -1;
}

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
    const int col = CursorCell(s);
    const int start = pos.Of(s.term.cursorRow, col);
    // A tab stop ahead on the line (or the line's end) wins over every cell
    // that is no nearer, so the search for a field goes no further than it:
    // such a tab costs at most the line, whatever the screen's size.
    int limit = pos.count;
    if (useTabStops) {
        const int tab = NextTabStop(s.term.tabs, col, pos.len);
        if (tab > col) limit = tab - col;
    }
    int best = -1;  // distance forward from the cursor
    const int field = Seek(s, start, 1, limit, kFieldStartFlag, true);
    if (field > 0) best = Seek(s, start, field + 1, limit, kSkipped, false);
    if (best < 0 && limit < pos.count) best = limit;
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
    RowColours(s, row)[col - 1] = 0;
    RowFlags(s, row)[col - 1] = uint8_t(kFieldStartFlag | protect);
    MarkFieldLine(s.buf, row);
    DrawSpan(s, row, col, col);
    PropagateField(s, row, col + 1, attr, protect);
    if (kind == 0) t.cursorCol = col + 1;
}

}  // namespace qw::engine
