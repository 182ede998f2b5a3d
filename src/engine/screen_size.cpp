// Line length and screen size changes: the ring is laid out again, keeping
// the most recent lines and the screen's position.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "engine/screen_buffer.h"
#include "engine/screen_internal.h"

namespace qw::engine {

using namespace detail;

namespace {

// Copies the ring into a new one of `newLength` cells per line, big enough
// for `newRows` rows, the status line and one more. The newest line is the
// current screen's bottom row; row 1 keeps its place.
bool Relayout(Screen& s, int newLength, int newRows) {
    ScreenBuffer& b = s.buf;
    std::size_t memory = std::max(b.memorySize, RequiredMemory(newLength, newRows + 1));
    ScreenBuffer next;
    if (!AllocateBuffer(s, next, memory)) return false;
    const int oldTotal = b.totalLines, oldLength = b.lineLength, oldRows = b.rows;
    const int newTotal = int(memory / 4 / std::size_t(newLength));
    const int keep = std::min(oldTotal, newTotal);
    const int copy = std::min(oldLength, newLength);
    const Cell blank{32, s.term.colourTable[0]};
    std::fill(next.cells.begin(), next.cells.end(), blank);
    next.fieldLines.assign(std::size_t(newTotal), 0);
    next.colouredLines.assign(std::size_t(newTotal), 0);
    for (int j = 0; j < keep; ++j) {
        // Oldest first: the line after the screen's bottom row is the oldest.
        int age = oldTotal - keep + j;
        std::size_t from = std::size_t((b.topLine + oldRows + age) % oldTotal) * std::size_t(oldLength);
        std::size_t to = std::size_t(j) * std::size_t(newLength);
        std::copy_n(b.cells.begin() + std::ptrdiff_t(from), copy, next.cells.begin() + std::ptrdiff_t(to));
        // A shorter line can cut the last character two cells wide in two.
        if (Cell& last = next.cells[to + std::size_t(copy - 1)]; IsWideLead(last)) Unpair(last);
        std::copy_n(b.flags.begin() + std::ptrdiff_t(from), copy, next.flags.begin() + std::ptrdiff_t(to));
        std::copy_n(b.colours.begin() + std::ptrdiff_t(from), copy, next.colours.begin() + std::ptrdiff_t(to));
        next.fieldLines[std::size_t(j)] = b.fieldLines[from / std::size_t(oldLength)];
        next.colouredLines[std::size_t(j)] = b.colouredLines[from / std::size_t(oldLength)];
    }
    next.lineLength = newLength;
    next.totalLines = newTotal;
    next.topLine = ((keep - oldRows) % newTotal + newTotal) % newTotal;
    next.reviewLine = next.savedTopLine = next.topLine;
    next.columns = b.columns;
    next.rows = b.rows;
    next.totalRows = b.totalRows;
    next.firstVisibleColumn = std::clamp(b.firstVisibleColumn, 0, std::max(0, newLength - b.columns));
    next.status = std::move(b.status);
    next.status.resize(std::size_t(newLength), Cell{32, s.term.reverseColour});
    next.statusColours = std::move(b.statusColours);
    next.statusColours.resize(std::size_t(newLength), 0);
    b = std::move(next);
    auto& t = s.term;
    t.cursorCol = std::min(t.cursorCol, newLength + 1);
    t.rightMargin = std::min(t.rightMargin, newLength);
    t.leftMargin = std::min(t.leftMargin, t.rightMargin);
    return true;
}

bool ParseNumber(std::string_view text, int& out) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty() || text.size() > 9) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool detail::FitBuffer(Screen& s, int lineLength, int columns, int rows) {
    auto& b = s.buf;
    const int oldRows = b.rows;
    if (lineLength != b.lineLength || RequiredMemory(lineLength, rows + 1) > b.memorySize) {
        if (!Relayout(s, lineLength, rows)) return false;
    }
    b.columns = columns;
    b.rows = rows;
    b.totalRows = rows + 1;
    // Rows that come into view held the oldest review lines.
    for (int r = oldRows + 1; r <= rows; ++r)
        Blank(RowCells(s, r), RowFlags(s, r), RowColours(s, r), b.lineLength, {Cell{32, s.term.colourTable[0]}});
    return true;
}

bool SetLineLength(Screen& s, int n) {
    if (n < std::max(kMinColumns, s.buf.columns) || n > kMaxColumns) return false;
    ScreenUpdate u(s);
    if (n != s.buf.lineLength && !Relayout(s, n, s.buf.rows)) return false;
    Repaint(s);
    return true;
}

bool SetScreenSize(Screen& s, std::string_view text) {
    text = text.substr(0, 80);
    auto& b = s.buf;
    auto& t = s.term;
    int columns = 0, rows = b.rows;
    std::size_t x = text.find_first_of("xX");
    if (x != std::string_view::npos) {
        if (!ParseNumber(text.substr(0, x), columns) || !ParseNumber(text.substr(x + 1), rows)) return false;
    } else if (!ParseNumber(text, columns) || (columns != 80 && columns != 132)) {
        return false;
    }
    if (columns < kMinColumns || columns > kMaxColumns) return false;
    rows = std::clamp(rows, 1, kMaxRows);

    ScreenUpdate u(s);
    const bool onStatus = t.cursorRow == b.totalRows;
    if (columns != b.columns || rows != b.rows) {
        if (!FitBuffer(s, columns, columns, rows)) return false;
        b.firstVisibleColumn = 0;
        if (s.sink) s.sink->Resize(b.columns, b.totalRows);
    }
    std::fill(b.status.begin(), b.status.end(), Cell{32, t.reverseColour});
    std::fill(b.statusColours.begin(), b.statusColours.end(), uint16_t(0));
    t.bottomMargin = rows;
    if (t.topMargin >= t.bottomMargin) t.topMargin = 1;
    t.leftMargin = 1;
    t.rightMargin = columns;
    t.cursorRow = onStatus ? b.totalRows : std::min(t.cursorRow, rows);
    ClipCursor(s);
    Repaint(s);
    return true;
}

void SetFirstVisibleColumn(Screen& s, int col) {
    ScreenUpdate u(s);
    s.buf.firstVisibleColumn = std::clamp(col, 0, std::max(0, s.buf.lineLength - s.buf.columns));
    Repaint(s);
}

}  // namespace qw::engine
