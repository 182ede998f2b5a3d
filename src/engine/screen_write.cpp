#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <span>

#include "charset/charset_tables.h"
#include "charset/composition.h"
#include "engine/line_glyphs.h"
#include "engine/screen_buffer.h"
#include "engine/screen_internal.h"
#include "text/supplementary.h"
#include "text/width.h"

namespace qw::engine {

using namespace detail;

namespace {

struct ResolvedAttribute {
    uint16_t attr = 0;
    bool embedded = false;
    uint8_t inheritedProtect = 0;
    uint16_t colours = 0;
};

int CombinationOf(const ColourTable& table, uint16_t attr) {
    auto it = std::find(table.begin(), table.end(), uint16_t(attr & platform::kAttrColourBits));
    return it == table.end() ? 0 : int(it - table.begin());
}

// The attribute of the field the cursor is in.
ResolvedAttribute ResolveEmbedded(Screen& s) {
    const auto& t = s.term;
    int protectBits = t.writeProtection == 1 ? t.protectFieldBits : 0;
    if (OnStatusLine(s) || s.overlay) return {t.reverseColour, false, 0};
    int row = t.cursorRow, col = CursorCell(s);
    // A field start displays as a blank; the field it opens is the one
    // being typed into only from the next cell on.
    if (FlagsAt(s, row, col) & kFieldStartFlag) {
        if (--col < 1) {
            col = s.buf.lineLength;
            --row;
        }
    }
    if (row < 1) return {t.colourTable[std::size_t(protectBits & 15)], true, 0};
    int idx = CombinationOf(t.colourTable, CellAt(s, row, col).attr) | protectBits;
    return {t.colourTable[std::size_t(idx & 15)], true, uint8_t(FlagsAt(s, row, col) & kProtectedFlag)};
}

inline ResolvedAttribute ResolveColours(Screen& s) {
    const auto& t = s.term;
    if (t.attributeIndex == kExplicitColour) return {t.explicitColour, false, 0};
    if (t.attributeIndex == kEmbeddedAttributes) return ResolveEmbedded(s);
    int protectBits = t.writeProtection == 1 ? t.protectFieldBits : 0;
    int idx = (t.attributeIndex >= 0 && t.attributeIndex < 16) ? t.attributeIndex : 0;
    return {t.colourTable[std::size_t((idx | protectBits) & 15)], false, 0};
}

inline ResolvedAttribute Resolve(Screen& s) {
    ResolvedAttribute r = ResolveColours(s);
    r.attr = uint16_t((r.attr & ~platform::kAttrWide) | s.term.renditions);
    r.colours = s.term.extendedColours;
    return r;
}

uint8_t WrittenFlags(const Screen& s, const ResolvedAttribute& r, uint8_t old) {
    switch (s.term.writeProtection) {
        case 0: return r.embedded ? r.inheritedProtect : 0;
        case 1:
        case 2: return kProtectedFlag;
        default: return r.embedded ? uint8_t(old & kProtectedFlag) : old;
    }
}

// n (1-8) bytes of v at p.
inline void FillShort(uint8_t* p, int n, uint8_t v) {
    if (n >= 4) {
        const uint32_t w = v * 0x01010101u;
        std::memcpy(p, &w, 4);
        std::memcpy(p + n - 4, &w, 4);
    } else if (n >= 2) {
        const uint16_t w = uint16_t(v * 0x0101u);
        std::memcpy(p, &w, 2);
        std::memcpy(p + n - 2, &w, 2);
    } else {
        *p = v;
    }
}

// Stores n units at the cursor, all on the cursor row; the last cell takes
// `last`. `leads` are the offsets of the units that are characters two
// cells wide, each with the right half after it.
// The attribute comes by value: a reference could alias the cells, and the
// copy loop would load it again for every cell.
template <typename Unit>
void Store(Screen& s, const Unit* units, int n, Unit last, const ResolvedAttribute r,
           std::span<const uint8_t> leads = {}) {
    int row = s.term.cursorRow, col = s.term.cursorCol;
    ScreenBuffer& b = s.buf;
    // The flags lie beside the cells of screen rows; the status line has none.
    const bool screenRow = row >= 1 && row <= b.rows;
    // RingLine for a row known to be on the screen.
    int line = b.topLine + row - 1;
    if (line >= b.totalLines) line -= b.totalLines;
    if (!screenRow) line = 0;
    const std::size_t at = std::size_t(line) * std::size_t(b.lineLength);
    Cell* cells = screenRow ? b.cells.data() + at : b.status.data();
    // A pair across either end loses its other half; looked at here first,
    // as this runs for every run of text.
    if ((col > 1 && IsWideTail(cells[col - 1])) || (col + n <= b.lineLength && IsWideTail(cells[col + n - 1])))
        SplitWideEdges(s, row, col, col + n - 1);
    uint8_t* flags = screenRow ? b.flags.data() + at : nullptr;
    cells += col - 1;
    {
        // The units are the host's bytes or a local copy, never the cells:
        // the copy needs no test of the two overlapping.
        Cell* __restrict out = cells;
        for (int k = 0; k < n - 1; ++k) out[k] = Cell{uint16_t(units[k]), r.attr};
        out[n - 1] = Cell{uint16_t(last), r.attr};
    }
    // A line without extended colours keeps its zeros unless these have some.
    uint8_t* coloured = screenRow ? &b.colouredLines[std::size_t(line)] : nullptr;
    if (r.colours || !coloured || *coloured) {
        uint16_t* colours = (screenRow ? b.colours.data() + at : b.statusColours.data()) + (col - 1);
        // Short runs, the usual ones between sequences, without a call.
        if (n <= 8) {
            for (int k = 0; k < n; ++k) colours[k] = r.colours;
        } else {
            std::fill_n(colours, n, r.colours);
        }
        if (coloured && r.colours) *coloured = 1;
    }
    for (const uint8_t k : leads) {
        cells[k].attr |= platform::kAttrWideLead;
        cells[k + 1].attr |= platform::kAttrWideTail;
    }
    if (flags) {
        flags += col - 1;
        const int combination = s.term.attributeIndex >= 0 && s.term.attributeIndex < 16 ? s.term.attributeIndex : 0;
        const uint8_t written = uint8_t(kWrittenFlag | combination << kRenditionShift);
        // The written flags depend on the old ones only when protection
        // is kept as it was.
        if (s.term.writeProtection <= 2) {
            const uint8_t f = WrittenFlags(s, r, 0) | written;
            // Short runs, the usual ones between sequences, without a call:
            // two stores that overlap.
            if (n <= 8) {
                FillShort(flags, n, f);
            } else {
                std::fill_n(flags, n, f);
            }
        } else {
            const uint8_t kept = r.embedded ? kProtectedFlag : uint8_t(kProtectedFlag | kFieldStartFlag);
            for (int k = 0; k < n; ++k) flags[k] = uint8_t((flags[k] & kept) | written);
        }
    }
    if (s.sink) DrawSpan(s, row, col, col + n - 1);
    if (r.embedded && flags) PropagateField(s, row, col + n, r.attr, -1);
}

// A character two cells wide at the cursor. One that does not fit before
// the end of the line goes whole to the next line; without wrap it takes
// the last two columns.
template <typename Unit>
void WriteWideUnit(Screen& s, Unit unit, ResolvedAttribute r) {
    auto& t = s.term;
    const int len = s.buf.lineLength;
    if (t.cursorCol >= len) {
        if (t.wrapMode == WrapMode::NoWrap) {
            t.cursorCol = len - 1;
        } else {
            t.cursorCol = 1;
            LineFeed(s);
            ClipCursor(s);
            r = Resolve(s);
        }
    }
    const Unit pair[2] = {unit, Unit(platform::kWideTailChar)};
    const uint8_t lead = 0;
    Store(s, pair, 2, pair[1], r, std::span<const uint8_t>(&lead, 1));
    t.cursorCol += 2;
    if (t.wrapMode == WrapMode::NoWrap) t.cursorCol = std::min(t.cursorCol, len);
}

// The combining marks of the 16-bit range, one bit each, made before main
// runs: the writer looks here for every unit from U+0300.
const std::bitset<65536> kCombiningMarks = [] {
    std::bitset<65536> m;
    for (const charset::tables::CodeRange& range : charset::tables::CombiningMarkRanges())
        for (uint32_t c = range.first; c <= range.last; ++c) m.set(c);
    return m;
}();

// A combining mark that joins the character before it. Below U+0300 there
// is none, so the usual text costs one comparison.
inline bool JoinsBefore(const Screen& s, uint16_t u) { return u >= 0x0300 && s.composition && kCombiningMarks[u]; }

// The cells a unit takes: none for a mark that joins the character before it.
inline int UnitCells(const Screen& s, uint16_t u) {
    return u < 0x0300 ? 1 : JoinsBefore(s, u) ? 0 : text::IsWide(u) ? 2 : 1;
}

inline bool TakesTwoCells(const Screen& s, uint16_t u) { return UnitCells(s, u) == 2; }

// The mark joins the character written last on the cursor's row (the left
// half of a wide one): the canonical composition where Unicode has one,
// else a combination made for the run, which the window draws as the
// character with the mark over it. False when the row has none before the
// cursor.
bool JoinMark(Screen& s, uint16_t mark) {
    ClipCursor(s);
    const auto& t = s.term;
    const int row = t.cursorRow;
    int col = t.marginWrapPending ? t.cursorCol : std::min(t.cursorCol - 1, s.buf.lineLength);
    Cell* cells = RowCells(s, row);
    if (!cells || col < 1) return false;
    if (col > 1 && IsWideTail(cells[col - 1])) --col;
    Cell& base = cells[col - 1];
    const char16_t pair[2] = {char16_t(base.ch), char16_t(mark)};
    base.ch = charset::Compose(*s.composition, std::u16string_view(pair, 2), true);
    DrawSpan(s, row, col, IsWideLead(base) ? col + 1 : col);
    return true;
}

// Characters two cells wide, all of them on the cursor row before the end
// of the line, as WriteWideUnit writes them one by one: in one store.
// Returns how many it wrote (at most 128).
template <typename Unit>
std::size_t WriteWideUnits(Screen& s, const Unit* text, std::size_t n, const ResolvedAttribute& r) {
    uint16_t pairs[256];
    uint8_t leads[128];
    n = std::min<std::size_t>(n, sizeof leads);
    for (std::size_t k = 0; k < n; ++k) {
        pairs[2 * k] = uint16_t(text[k]);
        pairs[2 * k + 1] = platform::kWideTailChar;
        leads[k] = uint8_t(2 * k);
    }
    Store(s, pairs, int(2 * n), pairs[2 * n - 1], r, std::span<const uint8_t>(leads, n));
    auto& t = s.term;
    t.cursorCol += int(2 * n);
    if (t.wrapMode == WrapMode::NoWrap) t.cursorCol = std::min(t.cursorCol, s.buf.lineLength);
    return n;
}

// Narrow and wide characters together, as many as fit the rest of the
// cursor row, in one store, as the loop below writes them run by run; a
// mark that joins the character before it ends them (the first unit, one
// that found nothing to join, takes a cell). Without wrap the last column
// is left to that loop, which keeps the text's last character there.
// Returns how many units it wrote: none when the first does not fit.
template <typename Unit>
std::size_t WriteMixedUnits(Screen& s, const Unit* text, std::size_t n, const ResolvedAttribute& r) {
    auto& t = s.term;
    uint16_t units[256];
    uint8_t leads[128];
    const int room = std::min(s.buf.lineLength - t.cursorCol + 1 - (t.wrapMode == WrapMode::NoWrap ? 1 : 0),
                              int(sizeof units / sizeof units[0]));
    const bool joins = s.composition != nullptr;
    auto narrow = [&](uint16_t u) { return u < 0x0300 || (!(joins && kCombiningMarks[u]) && !text::IsWide(u)); };
    // Narrow characters (most text) go as they are, without a copy; the
    // first unit may be a mark that found nothing to join.
    const std::size_t most = std::min(n, std::size_t(std::max(room, 0)));
    std::size_t k = most > 0 && !text::IsWide(uint16_t(text[0])) ? 1 : 0;
    while (k < most && narrow(uint16_t(text[k]))) ++k;
    if (k == n || k == most || !text::IsWide(uint16_t(text[k]))) {
        if (k > 0) Store(s, text, int(k), text[k - 1], r);
        t.cursorCol += int(k);
        return k;
    }
    int cells = int(k), wide = 0;
    std::copy_n(text, k, units);
    for (; k < n; ++k) {
        const uint16_t u = uint16_t(text[k]);
        if (u >= 0x0300) {
            if (joins && kCombiningMarks[u] && k > 0) break;
            if (text::IsWide(u)) {
                if (cells + 2 > room) break;
                leads[wide++] = uint8_t(cells);
                units[cells++] = u;
                units[cells++] = platform::kWideTailChar;
                continue;
            }
        }
        if (cells >= room) break;
        units[cells++] = u;
    }
    if (k == 0) return 0;
    Store(s, units, cells, units[cells - 1], r, std::span<const uint8_t>(leads, std::size_t(wide)));
    t.cursorCol += cells;
    return k;
}

// The wrap that waits before the next character is written, as the wrap
// mode says: of a cursor past the last column, or at the right margin.
void WrapIfPending(Screen& s) {
    auto& t = s.term;
    if (t.marginWrapPending) {
        t.marginWrapPending = false;
        if (t.cursorCol == RightEdge(s) && t.wrapMode != WrapMode::NoWrap) {
            t.cursorCol = LeftEdge(s);
            LineFeed(s);
            return;
        }
    }
    if (t.cursorCol <= s.buf.lineLength) return;
    if (t.wrapMode == WrapMode::NoWrap) {
        t.cursorCol = s.buf.lineLength;
    } else {
        t.cursorCol = 1;
        LineFeed(s);
    }
}

// Writes units that are already in their screen form (line glyphs mapped)
// at the cursor, wrapping as the wrap mode says.
template <typename Unit>
[[gnu::noinline]] void WriteScreenUnits(Screen& s, const Unit* text, std::size_t size) {
    ScreenUpdate u(s);
    auto& t = s.term;
    const int len = s.buf.lineLength;
    std::size_t i = 0;
    while (i < size) {
        if constexpr (sizeof(Unit) > 1) {
            // Before any wrap: the mark belongs to the line's last character.
            if (JoinsBefore(s, text[i]) && JoinMark(s, text[i])) {
                ++i;
                continue;
            }
        }
        WrapIfPending(s);
        ClipCursor(s);
        ResolvedAttribute r = Resolve(s);
        // Between the side margins the line ends at the right margin, where
        // the cursor then waits for the wrap.
        const int end = OnStatusLine(s) || t.cursorCol > RightEdge(s) ? len : RightEdge(s);
        std::size_t room = std::size_t(end - t.cursorCol + 1);
        std::size_t left = size - i;
        std::size_t n = std::min(room, left);
        if constexpr (sizeof(Unit) > 1) {
            // A character two cells wide, or a mark that joins the one
            // before it, ends the run before it; a mark with nothing before
            // it on the row takes a cell of its own.
            if (!r.embedded && end == len) {
                if (const std::size_t k = WriteMixedUnits(s, text + i, left, r)) {
                    i += k;
                    continue;
                }
            }
            std::size_t narrow = TakesTwoCells(s, text[i]) ? 0 : 1;
            for (; narrow < n; ++narrow) {
                const uint16_t u = uint16_t(text[i + narrow]);
                if (u >= 0x0300 && UnitCells(s, u) != 1) break;
            }
            if (narrow == 0) {
                // A line of them (CJK text) in one store while they fit;
                // fields resolve their attribute cell by cell.
                const std::size_t fit = t.cursorCol < len ? std::size_t(len - t.cursorCol + 1) / 2 : 0;
                std::size_t wide = 1;
                if (!r.embedded)
                    while (wide < std::min(fit, left) && TakesTwoCells(s, uint16_t(text[i + wide]))) ++wide;
                if (wide >= 2) {
                    i += WriteWideUnits(s, text + i, wide, r);
                } else {
                    WriteWideUnit(s, text[i], r);
                    ++i;
                }
                continue;
            }
            n = narrow;
        }
        // Without wrap the characters beyond the line all land in the last
        // column: only the final one remains.
        const bool overwriteLast = t.wrapMode == WrapMode::NoWrap && left > n && n == room;
        Store(s, text + i, int(n), overwriteLast ? text[size - 1] : text[i + n - 1], r);
        i = overwriteLast ? size : i + n;
        t.cursorCol += int(n);
        if (t.wrapMode == WrapMode::NoWrap) t.cursorCol = std::min(t.cursorCol, end);
        if (end < len && t.cursorCol > end) {
            t.cursorCol = end;
            t.marginWrapPending = true;
        }
    }
    // The cursor is inside the screen here: the row was clipped above, and
    // the column is at most one past the line.
}

}  // namespace

int CellsOf(const Screen& s, uint16_t unit) { return UnitCells(s, unit); }

void InsertForWriting(Screen& s, int n) {
    ScreenUpdate u(s);
    WrapIfPending(s);
    InsertChars(s, n);
}

void WriteUnits(Screen& s, std::u16string_view text) {
    ScreenUpdate u(s);
    if (text.empty()) ClipCursor(s);
    std::array<uint16_t, 256> units;
    while (!text.empty()) {
        const std::size_t n = std::min(text.size(), units.size());
        // Line glyphs lie in U+2500-U+2593 alone: the text of most scripts
        // goes as it is, without a copy.
        char16_t any = 0;
        for (std::size_t k = 0; k < n; ++k) any |= text[k];
        if (any < 0x2500 || std::none_of(text.begin(), text.begin() + std::ptrdiff_t(n),
                                         [](char16_t u) { return uint16_t(u - 0x2500) <= 0x93; })) {
            WriteScreenUnits(s, text.data(), n);
        } else {
            for (std::size_t k = 0; k < n; ++k) units[k] = ScreenForm(text[k]);
            WriteScreenUnits(s, units.data(), n);
        }
        text.remove_prefix(n);
    }
}

void WriteAscii(Screen& s, std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        ClipCursor(s);
        return;
    }
    auto& t = s.term;
    const int len = s.buf.lineLength;
    if (t.cursorRow >= 1 && t.cursorRow <= s.buf.rows && t.cursorCol >= 1 && !t.marginWrapPending &&
        bytes.size() <= std::size_t(len - t.cursorCol + 1) && !MarginsCutLines(s)) {
        // A run that fits the rest of a screen row: no wrap and no clipping.
        ScreenUpdate u(s);
        const int n = int(bytes.size());
        Store(s, bytes.data(), n, bytes[n - 1], Resolve(s));
        t.cursorCol += n;
        if (t.wrapMode == WrapMode::NoWrap) t.cursorCol = std::min(t.cursorCol, len);
        return;
    }
    WriteScreenUnits(s, bytes.data(), bytes.size());
}

void WriteRun(Screen& s, std::span<const uint8_t> bytes, int codePage) {
    ScreenUpdate u(s);
    std::array<uint16_t, 256> units;
    while (!bytes.empty()) {
        std::size_t n = std::min(bytes.size(), units.size());
        DecodeRun(s.decoder, codePage, bytes.first(n), units.data());
        WriteScreenUnits(s, units.data(), n);
        bytes = bytes.subspan(n);
    }
}

void WriteWide(Screen& s, std::u16string_view text, uint16_t attribute) {
    ScreenUpdate u(s);
    auto& t = s.term;
    const int len = s.buf.lineLength;
    ClipCursor(s);
    const int row = t.cursorRow;
    Cell* cells = RowCells(s, row);
    uint8_t* flags = RowFlags(s, row);
    uint16_t* colours = RowColours(s, row);
    attribute &= uint16_t(~platform::kAttrWide);
    // A pair the text cuts loses its other half.
    auto put = [&](int col, Cell cell) {
        SplitWideEdges(s, row, col, col);
        cells[col - 1] = cell;
        colours[col - 1] = 0;
        if (flags) flags[col - 1] = 0;
    };
    int first = t.cursorCol, last = 0;
    for (const char16_t unit : text::CellUnits(text)) {
        const bool wide = text::IsWide(unit);
        if (t.cursorCol + (wide ? 1 : 0) > len) {
            // A wide character goes whole to column 1; the last column is blank.
            if (t.cursorCol == len) put(last = len, Cell{32, attribute});
            if (last) DrawSpan(s, row, first, last);
            t.cursorCol = first = 1;
            last = 0;
        }
        if (wide) {
            put(t.cursorCol, Cell{unit, uint16_t(attribute | platform::kAttrWideLead)});
            put(t.cursorCol + 1, Cell{platform::kWideTailChar, uint16_t(attribute | platform::kAttrWideTail)});
        } else {
            put(t.cursorCol, Cell{ScreenForm(unit), attribute});
        }
        last = t.cursorCol + (wide ? 1 : 0);
        t.cursorCol = last + 1;
    }
    if (last) DrawSpan(s, row, first, last);
}

void WriteChar(Screen& s, uint8_t b) {
    ScreenUpdate u(s);
    auto& t = s.term;
    if (b == s.config.backspaceKey) b = 8;
    switch (b) {
        case 1: GotoRowCol(s, 1, 1); return;
        case 6: t.cursorCol = std::min(t.cursorCol + 1, s.buf.lineLength); return;
        case 8:
        case 21:
            if (t.cursorCol > 1) {
                t.cursorCol = std::min(t.cursorCol - 1, s.buf.lineLength);
            } else if (!OnStatusLine(s) && t.cursorRow > 1) {
                --t.cursorRow;
                t.cursorCol = s.buf.lineLength;
            }
            return;
        case 10: LineFeed(s); return;
        case 12: ClearScreen(s); return;
        case 13: CarriageReturn(s); return;
        case 26:
            if (!OnStatusLine(s)) t.cursorRow = t.cursorRow > 1 ? t.cursorRow - 1 : s.buf.rows;
            return;
        default: break;
    }
    if (b < 32) return;
    uint8_t out = b == 127 ? uint8_t('~') : b;
    WriteRun(s, std::span<const uint8_t>(&out, 1), kWindowsLatin1CodePage);
    if (t.cursorCol > s.buf.lineLength) {
        t.cursorCol = 1;
        LineFeed(s);
    }
}

void WriteString(Screen& s, std::string_view text) {
    ScreenUpdate u(s);
    auto& t = s.term;
    auto printable = [&](uint8_t b) { return b != s.config.backspaceKey && b >= 32 && b != 127; };
    std::size_t i = 0;
    while (i < text.size()) {
        uint8_t b = uint8_t(text[i]);
        if (!printable(b)) {
            WriteChar(s, b);
            ++i;
            continue;
        }
        if (t.cursorCol > s.buf.lineLength) {
            t.cursorCol = 1;
            LineFeed(s);
        }
        std::size_t room = std::size_t(s.buf.lineLength - t.cursorCol + 1);
        std::size_t n = 0;
        while (i + n < text.size() && n < room && printable(uint8_t(text[i + n]))) ++n;
        WriteRun(s, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data() + i), n),
                 kWindowsLatin1CodePage);
        i += n;
        if (t.cursorCol > s.buf.lineLength) {
            t.cursorCol = 1;
            LineFeed(s);
        }
    }
}

}  // namespace qw::engine
