// Rectangle fills and the stack of rectangles saved under local pop-ups.
#include <algorithm>

#include "engine/line_glyphs.h"
#include "engine/screen_buffer.h"
#include "engine/screen_internal.h"

namespace qw::engine {

using namespace detail;

namespace {

bool Clip(const Screen& s, Rect& r) {
    r.top = std::max(r.top, 1);
    r.left = std::max(r.left, 1);
    r.bottom = std::min(r.bottom, s.buf.rows);
    r.right = std::min(r.right, s.buf.lineLength);
    return r.top <= r.bottom && r.left <= r.right;
}

}  // namespace

void FillRect(Screen& s, Rect r, Cell cell, uint8_t flags) {
    ScreenUpdate u(s);
    if (!Clip(s, r)) return;
    cell.ch = ScreenForm(cell.ch);
    for (int row = r.top; row <= r.bottom; ++row) {
        SplitWideEdges(s, row, r.left, r.right);
        std::fill(RowCells(s, row) + (r.left - 1), RowCells(s, row) + r.right, cell);
        std::fill(RowFlags(s, row) + (r.left - 1), RowFlags(s, row) + r.right, flags);
        std::fill(RowColours(s, row) + (r.left - 1), RowColours(s, row) + r.right, uint16_t(0));
        DrawSpan(s, row, r.left, r.right);
    }
}

bool SaveRect(Screen& s, Rect r) {
    if (int(s.savedRects.size()) >= kMaxSavedRects || !Clip(s, r)) return false;
    SavedRect saved{r, {}, {}, {}};
    for (int row = r.top; row <= r.bottom; ++row) {
        saved.cells.insert(saved.cells.end(), RowCells(s, row) + (r.left - 1), RowCells(s, row) + r.right);
        saved.flags.insert(saved.flags.end(), RowFlags(s, row) + (r.left - 1), RowFlags(s, row) + r.right);
        saved.colours.insert(saved.colours.end(), RowColours(s, row) + (r.left - 1), RowColours(s, row) + r.right);
    }
    s.savedRects.push_back(std::move(saved));
    return true;
}

bool RestoreRect(Screen& s) {
    if (s.savedRects.empty()) return false;
    ScreenUpdate u(s);
    SavedRect saved = std::move(s.savedRects.back());
    s.savedRects.pop_back();
    const Rect& r = saved.rect;
    int width = r.right - r.left + 1;
    // The screen may have shrunk since: put back what still fits.
    Rect fit = r;
    if (!Clip(s, fit)) return true;
    for (int row = fit.top; row <= fit.bottom; ++row) {
        std::size_t at = std::size_t(row - r.top) * std::size_t(width);
        int n = fit.right - fit.left + 1;
        std::copy_n(saved.cells.begin() + std::ptrdiff_t(at), n, RowCells(s, row) + (fit.left - 1));
        std::copy_n(saved.flags.begin() + std::ptrdiff_t(at), n, RowFlags(s, row) + (fit.left - 1));
        std::copy_n(saved.colours.begin() + std::ptrdiff_t(at), n, RowColours(s, row) + (fit.left - 1));
        MarkColoured(s, row);
        if (std::any_of(saved.flags.begin() + std::ptrdiff_t(at), saved.flags.begin() + std::ptrdiff_t(at) + n,
                        [](uint8_t f) { return f & kFieldStartFlag; }))
            MarkFieldLine(s.buf, row);
        DrawSpan(s, row, fit.left, fit.right);
    }
    return true;
}

}  // namespace qw::engine
