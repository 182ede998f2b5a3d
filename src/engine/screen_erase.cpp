#include <algorithm>

#include "engine/line_glyphs.h"
#include "engine/screen_buffer.h"
#include "engine/screen_internal.h"

namespace qw::engine {

using namespace detail;

namespace {

void EraseSpan(Screen& s, int row, int c1, int c2) {
    c1 = std::max(c1, 1);
    c2 = std::min(c2, s.buf.lineLength);
    Cell* cells = RowCells(s, row);
    if (!cells || c1 > c2) return;
    uint8_t* flags = RowFlags(s, row);
    SplitWideEdges(s, row, c1, c2);
    const BlankCell fill = EraseCell(s, row);
    if (fill.colours) MarkColoured(s, row);
    Blank(cells + (c1 - 1), flags ? flags + (c1 - 1) : nullptr, RowColours(s, row) + (c1 - 1), c2 - c1 + 1, fill);
    // Blanks that stop short of the line's end stand among its text: the
    // checksum reports count them as written, as xterm does.
    if (flags && c2 < s.buf.lineLength) std::fill(flags + (c1 - 1), flags + c2, kWrittenFlag);
    DrawSpan(s, row, c1, c2);
}

void EraseRows(Screen& s, int r1, int r2) {
    for (int r = std::max(r1, 1); r <= std::min(r2, s.buf.rows); ++r) EraseSpan(s, r, 1, s.buf.lineLength);
}

bool AtHome(const Screen& s) { return s.term.cursorRow == 1 && s.term.cursorCol == 1; }

}  // namespace

void EraseToLineEnd(Screen& s) {
    ScreenUpdate u(s);
    EraseSpan(s, s.term.cursorRow, CursorCell(s), s.buf.lineLength);
}

void EraseFromLineStart(Screen& s) {
    ScreenUpdate u(s);
    EraseSpan(s, s.term.cursorRow, 1, CursorCell(s));
}

void EraseLine(Screen& s) {
    ScreenUpdate u(s);
    EraseSpan(s, s.term.cursorRow, 1, s.buf.lineLength);
}

void EraseToScreenEnd(Screen& s) {
    ScreenUpdate u(s);
    if (OnStatusLine(s)) return EraseToLineEnd(s);
    if (s.config.clearIntoReview && AtHome(s)) return PushScreenToReview(s);
    EraseSpan(s, s.term.cursorRow, CursorCell(s), s.buf.lineLength);
    EraseRows(s, s.term.cursorRow + 1, s.buf.rows);
}

void EraseFromScreenStart(Screen& s) {
    ScreenUpdate u(s);
    if (OnStatusLine(s)) return EraseFromLineStart(s);
    EraseRows(s, 1, s.term.cursorRow - 1);
    EraseSpan(s, s.term.cursorRow, 1, CursorCell(s));
}

void EraseScreen(Screen& s) {
    ScreenUpdate u(s);
    EraseRows(s, 1, s.buf.rows);
}

void ClearScreen(Screen& s) {
    ScreenUpdate u(s);
    if (s.config.clearIntoReview && AtHome(s))
        PushScreenToReview(s);
    else
        EraseScreen(s);
    s.term.cursorRow = s.term.cursorCol = 1;
}

void EraseChars(Screen& s, int n) {
    ScreenUpdate u(s);
    if (n <= 0) return;
    int col = CursorCell(s);
    n = std::min(n, s.buf.lineLength - col + 1);
    EraseSpan(s, s.term.cursorRow, col, col + n - 1);
}

void EraseUnprotectedRect(Screen& s, Rect r) {
    ScreenUpdate u(s);
    const uint16_t attr0 = s.term.colourTable[0];
    for (int row = std::max(r.top, 1); row <= std::min(r.bottom, s.buf.rows); ++row) {
        Cell* cells = RowCells(s, row);
        uint8_t* flags = RowFlags(s, row);
        const int c1 = std::max(r.left, 1), c2 = std::min(r.right, s.buf.lineLength);
        if (c1 > c2) continue;
        for (int c = c1; c <= c2; ++c)
            if (!(flags[c - 1] & (kProtectedFlag | kFieldStartFlag))) {
                cells[c - 1] = Cell{32, attr0};
                flags[c - 1] = kWrittenFlag;  // a rectangle's blanks count as written, as DECERA's
            }
        // An edge through a wide character whose inner half went: the outer
        // half goes too (a protected pair stays whole).
        if (c1 > 1 && IsWideLead(cells[c1 - 2]) && !IsWideTail(cells[c1 - 1])) {
            Unpair(cells[c1 - 2]);
            DrawSpan(s, row, c1 - 1, c1 - 1);
        }
        if (c2 < s.buf.lineLength && IsWideTail(cells[c2]) && !IsWideLead(cells[c2 - 1])) {
            Unpair(cells[c2]);
            DrawSpan(s, row, c2 + 1, c2 + 1);
        }
        DrawSpan(s, row, c1, c2);
    }
}

void EraseUnprotected(Screen& s, int kind, bool resetAttribute, uint16_t fillChar) {
    ScreenUpdate u(s);
    const int row = s.term.cursorRow, col = CursorCell(s), len = s.buf.lineLength;
    const int rows = s.buf.rows;
    const uint16_t attr0 = s.term.colourTable[0];
    fillChar = ScreenForm(fillChar);
    auto erase = [&](int r, int c1, int c2, bool stopAtProtected) {
        Cell* cells = RowCells(s, r);
        uint8_t* flags = RowFlags(s, r);
        if (!cells || !flags) return;
        // As in EraseSpan: blanks short of the line's end count as written.
        const uint8_t written = c2 < len ? kWrittenFlag : 0;
        int first = 0, last = 0;
        for (int c = std::max(c1, 1); c <= std::min(c2, len); ++c) {
            if (flags[c - 1] & (kProtectedFlag | kFieldStartFlag)) {
                if (stopAtProtected) break;
                continue;
            }
            cells[c - 1] = Cell{fillChar, resetAttribute ? attr0 : uint16_t(cells[c - 1].attr & ~platform::kAttrWide)};
            flags[c - 1] = uint8_t((resetAttribute ? 0 : flags[c - 1] & kRenditionFlags) | written);
            if (resetAttribute) RowColours(s, r)[c - 1] = 0;
            if (!first) first = c;
            last = c;
        }
        if (first) DrawSpan(s, r, first, last);
    };
    switch (kind) {
        case 0: erase(row, col, len, false); break;
        case 1: erase(row, 1, col, false); break;
        case 2: erase(row, 1, len, false); break;
        case 3:
            erase(row, col, len, false);
            for (int r = row + 1; r <= rows; ++r) erase(r, 1, len, false);
            break;
        case 4:
            for (int r = 1; r < row; ++r) erase(r, 1, len, false);
            erase(row, 1, col, false);
            break;
        case 5:
            for (int r = 1; r <= rows; ++r) erase(r, 1, len, false);
            break;
        case 6: erase(row, col, len, true); break;
        default: break;
    }
}

}  // namespace qw::engine
