#include "engine/screen_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/screen_internal.h"
#include "platform/cell_colours.h"

namespace qw::engine {

using namespace detail;

void ScreenUpdate::Finish() {
    s_.nesting = 0;
    // The receive loop calls UpdateCursor once the flood is over.
    if (s_.bytesWaiting > 40) {
        s_.cursorPending = true;
        return;
    }
    UpdateCursor(s_);
}

namespace detail {

bool OnStatusLine(const Screen& s) { return s.term.cursorRow == s.buf.totalRows; }

int CursorCell(const Screen& s) { return std::clamp(s.term.cursorCol, 1, s.buf.lineLength); }

void ClipCursor(Screen& s) {
    auto& t = s.term;
    int maxRow = t.cursorRow == s.buf.totalRows ? s.buf.totalRows : s.buf.rows;
    t.cursorRow = std::clamp(t.cursorRow, 1, maxRow);
    t.cursorCol = std::clamp(t.cursorCol, 1, s.buf.lineLength + 1);
}

void Blank(Cell* cells, uint8_t* flags, uint16_t* colours, int n, BlankCell fill) {
    if (n <= 0) return;
    // From a local: a member of the argument is filled one cell at a time.
    const Cell blank = fill.cell;
    std::fill_n(cells, n, blank);
    if (colours) std::fill_n(colours, n, fill.colours);
    if (flags) std::fill_n(flags, n, uint8_t(0));
}

namespace {

// One half of a pair as a blank that keeps its colours.
void UnpairCell(Screen& s, Cell* cells, int row, int col) {
    Unpair(cells[col - 1]);
    DrawSpan(s, row, col, col);
}

}  // namespace

void SplitWideEdges(Screen& s, int row, int c1, int c2) {
    Cell* cells = RowCells(s, row);
    if (!cells) return;
    const int len = s.buf.lineLength;
    if (c1 > 1 && c1 <= len && IsWideTail(cells[c1 - 1])) UnpairCell(s, cells, row, c1 - 1);
    if (c2 >= 1 && c2 < len && IsWideTail(cells[c2])) UnpairCell(s, cells, row, c2 + 1);
}

void DissolveWideEdges(Screen& s, int row, int c1, int c2) {
    Cell* cells = RowCells(s, row);
    if (!cells) return;
    const int len = s.buf.lineLength;
    if (c1 > 1 && c1 <= len && IsWideTail(cells[c1 - 1])) {
        UnpairCell(s, cells, row, c1 - 1);
        UnpairCell(s, cells, row, c1);
    }
    if (c2 >= 1 && c2 < len && IsWideTail(cells[c2])) {
        UnpairCell(s, cells, row, c2);
        UnpairCell(s, cells, row, c2 + 1);
    }
}

void DrawSpan(Screen& s, int row, int c1, int c2) {
    s.graphicsShown = false;
    if (!s.sink) return;
    // While scrolls are pending the image lags behind: note the line, and
    // draw it when the scrolls are shown.
    if (s.pendingScrolls > 0) {
        if (row < 1 || row > s.buf.rows || int(s.staleLines.size()) >= s.buf.rows) {
            s.staleAll = true;
        } else {
            int line = RingLine(s.buf, row);
            if (s.staleLines.empty() || s.staleLines.back() != line) s.staleLines.push_back(line);
        }
        return;
    }
    const Cell* cells = RowCells(s, row);
    if (!cells) return;
    int first = s.buf.firstVisibleColumn;
    c1 = std::max({c1, 1, first + 1});
    c2 = std::min({c2, s.buf.lineLength, first + s.buf.columns});
    if (c1 > c2) return;
    s.sink->DrawCells(row, c1 - first, cells + (c1 - 1), c2 - c1 + 1, RowColours(s, row) + (c1 - 1));
}

void DrawRows(Screen& s, int r1, int r2) {
    for (int r = r1; r <= r2; ++r) DrawSpan(s, r, 1, s.buf.lineLength);
}

void SinkScroll(Screen& s, int top, int bottom, int n) {
    s.graphicsShown = false;
    if (!s.sink || n == 0) return;
    if (s.pendingScrolls > 0)
        s.staleAll = true;
    else
        s.sink->ScrollRows(top, bottom, n);
}

namespace {

// The field mark goes with a line's flags.
void MoveFieldMark(ScreenBuffer& b, int fromRow, int toRow) {
    b.fieldLines[std::size_t(RingLine(b, toRow))] = b.fieldLines[std::size_t(RingLine(b, fromRow))];
}

void BlankLine(Screen& s, int row, BlankCell fill) {
    const int line = RingLine(s.buf, row);
    BlankRingLine(s.buf, line, fill);
    s.buf.fieldLines[std::size_t(line)] = 0;
}

bool AnyColoured(const Screen& s, int top, int bottom) {
    for (int r = top; r <= bottom; ++r)
        if (s.buf.colouredLines[std::size_t(RingLine(s.buf, r))]) return true;
    return false;
}

}  // namespace

void BlankRingLine(ScreenBuffer& b, int line, BlankCell fill) {
    const std::size_t at = std::size_t(line) * std::size_t(b.lineLength);
    uint8_t& coloured = b.colouredLines[std::size_t(line)];
    Blank(b.cells.data() + at, b.flags.data() + at, coloured || fill.colours ? b.colours.data() + at : nullptr,
          b.lineLength, fill);
    coloured = fill.colours != 0;
}

void MoveLines(Screen& s, int top, int bottom, int n, BlankCell fill) {
    top = std::max(top, 1);
    bottom = std::min(bottom, s.buf.rows);
    if (top > bottom || n == 0) return;
    int height = bottom - top + 1;
    int len = s.buf.lineLength;
    int count = std::min(std::abs(n), height);
    // The lines that move may take their colours anywhere in the region.
    const bool coloured = fill.colours != 0 || AnyColoured(s, top, bottom);
    const int first = RingLine(s.buf, top);
    if (n > 0 && count < height && first + height <= s.buf.totalLines) {
        // The lines lie in one piece of the ring: one move for all.
        const std::size_t from = std::size_t(first) * std::size_t(len);
        const std::size_t moved = std::size_t(height - count) * std::size_t(len);
        const std::size_t shift = std::size_t(count) * std::size_t(len);
        std::copy_n(s.buf.cells.data() + from + shift, moved, s.buf.cells.data() + from);
        std::copy_n(s.buf.flags.data() + from + shift, moved, s.buf.flags.data() + from);
        std::copy_n(s.buf.colours.data() + from + shift, moved, s.buf.colours.data() + from);
        Blank(s.buf.cells.data() + from + moved, s.buf.flags.data() + from + moved,
              s.buf.colours.data() + from + moved, int(shift), fill);
        // Field marks are rare: most scrolls have none to move.
        uint8_t* marks = s.buf.fieldLines.data() + first;
        if (std::memchr(marks, 1, std::size_t(height))) {
            std::copy_n(marks + count, height - count, marks);
            std::fill_n(marks + (height - count), count, uint8_t(0));
        }
    } else if (n > 0) {
        for (int r = top; r + count <= bottom; ++r) {
            std::copy_n(RowCells(s, r + count), len, RowCells(s, r));
            std::copy_n(RowFlags(s, r + count), len, RowFlags(s, r));
            std::copy_n(RowColours(s, r + count), len, RowColours(s, r));
            MoveFieldMark(s.buf, r + count, r);
        }
        for (int r = bottom - count + 1; r <= bottom; ++r) BlankLine(s, r, fill);
    } else {
        for (int r = bottom; r - count >= top; --r) {
            std::copy_n(RowCells(s, r - count), len, RowCells(s, r));
            std::copy_n(RowFlags(s, r - count), len, RowFlags(s, r));
            std::copy_n(RowColours(s, r - count), len, RowColours(s, r));
            MoveFieldMark(s.buf, r - count, r);
        }
        for (int r = top; r < top + count; ++r) BlankLine(s, r, fill);
    }
    if (coloured)
        for (int r = top; r <= bottom; ++r) MarkColoured(s, r);
    if (count >= height) {
        DrawRows(s, top, bottom);
        return;
    }
    SinkScroll(s, top, bottom, n > 0 ? count : -count);
    if (n > 0)
        DrawRows(s, bottom - count + 1, bottom);
    else
        DrawRows(s, top, top + count - 1);
}

void MoveLinesInMargins(Screen& s, int top, int bottom, int n, BlankCell fill) {
    if (!MarginsCutLines(s)) return MoveLines(s, top, bottom, n, fill);
    top = std::max(top, 1);
    bottom = std::min(bottom, s.buf.rows);
    if (top > bottom || n == 0) return;
    const int left = LeftEdge(s), width = RightEdge(s) - left + 1;
    const int count = std::min(std::abs(n), bottom - top + 1);
    const bool coloured = fill.colours != 0 || AnyColoured(s, top, bottom);
    auto copyRow = [&](int from, int to) {
        std::copy_n(RowCells(s, from) + (left - 1), width, RowCells(s, to) + (left - 1));
        std::copy_n(RowFlags(s, from) + (left - 1), width, RowFlags(s, to) + (left - 1));
        std::copy_n(RowColours(s, from) + (left - 1), width, RowColours(s, to) + (left - 1));
    };
    if (n > 0)
        for (int r = top; r + count <= bottom; ++r) copyRow(r + count, r);
    else
        for (int r = bottom; r - count >= top; --r) copyRow(r - count, r);
    const int freed = n > 0 ? bottom - count + 1 : top;
    for (int r = freed; r < freed + count; ++r)
        Blank(RowCells(s, r) + (left - 1), RowFlags(s, r) + (left - 1), RowColours(s, r) + (left - 1), width, fill);
    // The moved parts may carry their colours to any of these lines.
    if (coloured)
        for (int r = top; r <= bottom; ++r) MarkColoured(s, r);
    DrawRows(s, top, bottom);
}

bool AllocateBuffer(const Screen& s, ScreenBuffer& b, std::size_t bytes) {
    if (s.memoryProbe && !s.memoryProbe(bytes)) return false;
    std::size_t n = bytes / 4;
    try {
        std::vector<Cell> cells(n);
        std::vector<uint8_t> flags(n, 0);
        std::vector<uint16_t> colours(n, 0);
        b.cells.swap(cells);
        b.flags.swap(flags);
        b.colours.swap(colours);
    } catch (const std::bad_alloc&) {
        return false;
    }
    b.memorySize = bytes;
    return true;
}

std::size_t RequiredMemory(int lineLength, int totalRows) {
    return std::size_t(totalRows + 1) * std::size_t(lineLength) * 4;
}

bool MakeBuffer(const Screen& s, ScreenBuffer& b, std::size_t bytes, int columns, int rows,
                uint16_t blankAttr) {
    ScreenBuffer next;
    if (!AllocateBuffer(s, next, bytes)) return false;
    next.lineLength = columns;
    next.columns = columns;
    next.rows = rows;
    next.totalRows = rows + 1;
    next.totalLines = int(bytes / 4 / std::size_t(columns));
    next.topLine = next.reviewLine = next.savedTopLine = 0;
    next.firstVisibleColumn = 0;
    for (auto& c : next.cells) c = Cell{32, blankAttr};
    next.fieldLines.assign(std::size_t(next.totalLines), 0);
    next.colouredLines.assign(std::size_t(next.totalLines), 0);
    next.status.assign(std::size_t(columns), Cell{32, blankAttr});
    next.statusColours.assign(std::size_t(columns), 0);
    b = std::move(next);
    return true;
}

}  // namespace detail

bool InitScreenMemory(Screen& s, std::size_t requestedBytes, int rows) {
    rows = std::clamp(rows, 1, kMaxRows);
    std::size_t size = requestedBytes ? requestedBytes
                                      : std::size_t(std::max(s.config.reviewLines, 0)) * kBytesPerReviewLine;
    size = std::max({size, kMinScreenMemory, RequiredMemory(kMinColumns, rows + 1)});
    // A "/M:" value beyond any use is cut rather than tried.
    size = std::min(size, kMaxScreenMemory);
    ScreenBuffer b;
    while (!MakeBuffer(s, b, size, kMinColumns, rows, s.config.colourTable[0])) {
        size = size / 5 * 4;
        if (size <= kLastResortMemory || size < RequiredMemory(kMinColumns, rows + 1)) return false;
    }
    ScreenUpdate u(s);
    s.buf = std::move(b);
    s.term = TerminalState{};
    s.term.bottomMargin = rows;
    s.term.rightMargin = kMinColumns;
    s.term.colourTable = s.config.colourTable;
    s.term.reverseColour = s.config.reverseColour;
    s.term.tabs = s.config.tabStops;
    std::fill(s.buf.status.begin(), s.buf.status.end(), Cell{32, s.term.reverseColour});
    std::fill(s.buf.statusColours.begin(), s.buf.statusColours.end(), uint16_t(0));
    s.pendingScrolls = 0;
    s.currentPage = 0;
    s.pages = {};
    s.alternateShown = false;
    s.otherBuf = ScreenBuffer{};
    s.savedRects.clear();
    if (s.sink) s.sink->Resize(s.buf.columns, s.buf.totalRows);
    Repaint(s);
    return true;
}

int RingLineReduced(const ScreenBuffer& b, int row) {
    if (b.totalLines <= 0) return 0;
    long long line = (static_cast<long long>(b.topLine) + row - 1) % b.totalLines;
    if (line < 0) line += b.totalLines;
    return int(line);
}

void MarkFieldLine(ScreenBuffer& b, int row) {
    if (row >= 1 && row <= b.rows) b.fieldLines[std::size_t(RingLine(b, row))] = 1;
}

uint8_t* RowFlags(Screen& s, int row) {
    auto& b = s.buf;
    if (row < 1 || row > b.rows) return nullptr;
    return b.flags.data() + std::size_t(RingLine(b, row)) * std::size_t(b.lineLength);
}

Cell CellAt(const Screen& s, int row, int col) {
    const auto& b = s.buf;
    if (col < 1 || col > b.lineLength) return Cell{};
    if (row == b.totalRows) return b.status[std::size_t(col - 1)];
    if (row < 1 || row > b.rows) return Cell{};
    return b.cells[std::size_t(RingLine(b, row)) * std::size_t(b.lineLength) + std::size_t(col - 1)];
}

uint16_t ColoursAt(const Screen& s, int row, int col) {
    const auto& b = s.buf;
    if (col < 1 || col > b.lineLength) return 0;
    if (row == b.totalRows) return b.statusColours[std::size_t(col - 1)];
    if (row < 1 || row > b.rows) return 0;
    return b.colours[std::size_t(RingLine(b, row)) * std::size_t(b.lineLength) + std::size_t(col - 1)];
}

uint8_t FlagsAt(const Screen& s, int row, int col) {
    const auto& b = s.buf;
    if (row < 1 || row > b.rows || col < 1 || col > b.lineLength) return 0;
    return b.flags[std::size_t(RingLine(b, row)) * std::size_t(b.lineLength) + std::size_t(col - 1)];
}

uint16_t CurrentAttribute(const Screen& s) {
    const auto& t = s.term;
    if (t.attributeIndex == kExplicitColour) return t.explicitColour;
    if (t.attributeIndex >= 0 && t.attributeIndex < 16) return t.colourTable[std::size_t(t.attributeIndex)];
    return t.colourTable[0];
}

uint16_t EraseAttribute(const Screen& s, int row) {
    if (row == s.buf.totalRows) return s.term.reverseColour;
    return s.term.eraseUsesCurrentAttribute ? CurrentAttribute(s) : s.term.colourTable[0];
}

BlankCell ExtendedEraseCell(const Screen& s, int row) {
    BlankCell blank{Cell{32, EraseAttribute(s, row)}};
    // An extended background fills what is erased in every type, as
    // full-screen programs that use one expect.
    if (s.term.extendedColours && row != s.buf.totalRows) {
        const platform::ColourPair p = platform::CellColours().At(s.term.extendedColours);
        if (p.bg) blank.colours = platform::CellColours().Intern(platform::ColourPair{0, p.bg});
    }
    return blank;
}

void Repaint(Screen& s) {
    s.pendingScrolls = 0;
    s.staleLines.clear();
    s.staleAll = false;
    DrawRows(s, 1, s.buf.totalRows);
}

void UpdateCursor(Screen& s) {
    s.cursorPending = false;
    if (s.pendingScrolls > 0) {
        if (s.staleAll) {
            Repaint(s);
        } else {
            // The window scrolls as a whole; then the new bottom rows and the
            // lines written meanwhile are drawn.
            const auto& b = s.buf;
            int n = s.pendingScrolls;
            s.pendingScrolls = 0;
            SinkScroll(s, 1, b.rows, n);
            DrawRows(s, b.rows - n + 1, b.rows);
            for (int line : s.staleLines) {
                int row = (line - b.topLine + b.totalLines) % b.totalLines + 1;
                if (row <= b.rows - n) DrawRows(s, row, row);
            }
            s.staleLines.clear();
        }
    }
    if (!s.sink) return;
    int col = std::min(s.term.cursorCol, s.buf.lineLength) - s.buf.firstVisibleColumn;
    bool inView = col >= 1 && col <= s.buf.columns;
    s.sink->SetCursor(s.term.cursorRow, std::clamp(col, 1, s.buf.columns), s.term.cursorVisible && inView);
}

}  // namespace qw::engine
