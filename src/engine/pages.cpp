// Up to eight pages, each with its own buffer and terminal state.
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/screen_buffer.h"
#include "engine/screen_internal.h"

namespace qw::engine {

using namespace detail;

PageResult SelectPage(Screen& s, int n) {
    // The overlay gives the host's page back when it ends: no switching under it.
    if (n < 0 || n >= kPageCount || s.overlay) return PageResult::Ignored;
    if (n == s.currentPage) return PageResult::Same;
    ScreenUpdate u(s);
    // The alternate screen is the page's program's: it ends with the page.
    ShowNormalScreen(s, true);
    s.otherBuf = ScreenBuffer{};
    PageRecord& target = s.pages[std::size_t(n)];
    PageRecord& current = s.pages[std::size_t(s.currentPage)];
    const int oldColumns = s.buf.columns, oldTotalRows = s.buf.totalRows;
    PageResult result = PageResult::Restored;
    ScreenBuffer buffer;
    TerminalState state;
    if (target.inUse) {
        buffer = std::move(target.buffer);
        state = std::move(target.state);
    } else {
        // A fresh page: blank, 80 columns, the current colours and tabs.
        const auto& t = s.term;
        if (!MakeBuffer(s, buffer, s.buf.memorySize, kMinColumns, s.buf.rows, t.colourTable[0]))
            return PageResult::NoMemory;
        std::fill(buffer.status.begin(), buffer.status.end(), Cell{32, t.reverseColour});
        state.colourTable = t.colourTable;
        state.colourSet = t.colourSet;
        state.reverseColour = t.reverseColour;
        state.tabs = t.tabs;
        state.wrapMode = t.wrapMode;
        state.bottomMargin = buffer.rows;
        state.rightMargin = buffer.columns;
        result = PageResult::Created;
    }
    current.inUse = true;
    current.buffer = std::move(s.buf);
    current.state = std::move(s.term);
    s.buf = std::move(buffer);
    s.term = std::move(state);
    target.inUse = false;  // its contents are live in the screen now
    s.currentPage = n;
    s.pageSwitched = true;
    s.pendingScrolls = 0;
    if (s.sink && (s.buf.columns != oldColumns || s.buf.totalRows != oldTotalRows))
        s.sink->Resize(s.buf.columns, s.buf.totalRows);
    Repaint(s);
    return result;
}

}  // namespace qw::engine

namespace qw::engine {

namespace {

// The buffer of page p: the screen's own for the current page, the record's
// for a page used before, none otherwise.
ScreenBuffer* PageBuffer(Screen& s, int p) {
    if (p == s.currentPage) return &s.buf;
    PageRecord& rec = s.pages[std::size_t(p)];
    return rec.inUse ? &rec.buffer : nullptr;
}

}  // namespace

bool CopyRect(Screen& s, int srcPage, Rect src, int dstPage, int dstRow, int dstCol) {
    if (srcPage < 0 || srcPage >= kPageCount || dstPage < 0 || dstPage >= kPageCount) return false;
    ScreenUpdate u(s);
    ScreenBuffer* from = PageBuffer(s, srcPage);
    ScreenBuffer* to = PageBuffer(s, dstPage);
    if (!to) return true;
    // The source may be any size; what lies outside its page reads as blank.
    src.top = std::max(src.top, 1);
    src.left = std::max(src.left, 1);
    src.bottom = std::min(src.bottom, to->rows + src.top - std::max(dstRow, 1));
    src.right = std::min(src.right, to->lineLength + src.left - std::max(dstCol, 1));
    if (src.top > src.bottom || src.left > src.right || dstRow < 1 || dstCol < 1) return true;
    const int height = src.bottom - src.top + 1, width = src.right - src.left + 1;
    const Cell blank{32, s.term.colourTable[0]};
    std::vector<Cell> cells(std::size_t(height) * std::size_t(width), blank);
    std::vector<uint8_t> flags(cells.size(), 0);
    std::vector<uint16_t> colours(cells.size(), 0);
    auto at = [](const ScreenBuffer& b, int row, int col) {
        return std::size_t(RingLine(b, row)) * std::size_t(b.lineLength) + std::size_t(col - 1);
    };
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            int row = src.top + r, col = src.left + c;
            if (!from || row > from->rows || col > from->lineLength) continue;
            cells[std::size_t(r * width + c)] = from->cells[at(*from, row, col)];
            flags[std::size_t(r * width + c)] = from->flags[at(*from, row, col)];
            colours[std::size_t(r * width + c)] = from->colours[at(*from, row, col)];
        }
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            to->cells[at(*to, dstRow + r, dstCol + c)] = cells[std::size_t(r * width + c)];
            to->flags[at(*to, dstRow + r, dstCol + c)] = flags[std::size_t(r * width + c)];
            to->colours[at(*to, dstRow + r, dstCol + c)] = colours[std::size_t(r * width + c)];
            if (flags[std::size_t(r * width + c)] & kFieldStartFlag) MarkFieldLine(*to, dstRow + r);
        }
        if (dstRow + r <= to->rows) to->colouredLines[std::size_t(RingLine(*to, dstRow + r))] = 1;
        if (to == &s.buf) detail::DrawSpan(s, dstRow + r, dstCol, dstCol + width - 1);
    }
    return true;
}

}  // namespace qw::engine
