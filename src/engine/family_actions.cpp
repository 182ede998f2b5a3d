// The actions of the terminal families with fixed-prefix sequences: N7900,
// VIEWPOINT, WYSE60 (and WYSE50), C332, TV965 and ibm3161. Protect and
// block modes, embedded and character attributes, write protection, pages,
// graphics shifts and character banks, cursor and screen reads, rectangle
// fills, the status text with its label fields, and the replies.
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/charsets.h"
#include "engine/interpreter.h"
#include "engine/interpreter_internal.h"
#include "engine/tokens.h"
#include "quillwin/version.h"


namespace qw::engine {

using namespace detail;

namespace {

constexpr char ESC = 27;
constexpr char ACK = 6;
constexpr char FS = 28;

int CursorColumn(const Screen& s) { return std::min(s.term.cursorCol, s.buf.lineLength); }

// A repeat count: control bytes and rows without a number move once.
int Repeat(const ScanMatch& m) {
    if (m.row < 0) return 1;
    const int v = m.params[0];
    return v <= 0 ? 1 : v;
}

// In protect mode every cursor motion ends on an unprotected cell, found
// forward (direction 1) or backward (-1).
void Skip(Screen& s, int direction) {
    if (s.term.protectMode == 1) NextUnprotected(s, direction);
}

// Erased cells return to colour-table entry 0 unless the IBM-compatible
// flag keeps their attribute.
bool ResetsAttribute(const Interpreter& in) { return !in.family.ibmCompatible; }

void HomeSkipping(Screen& s) {
    GotoRowCol(s, 1, 1);
    if (s.term.protectMode) NextUnprotected(s, 1);
}

void ClearFamilyScreen(Interpreter& in) {
    Screen& s = *in.screen;
    if (s.term.protectMode) {
        EraseUnprotected(s, 5, ResetsAttribute(in));
        HomeSkipping(s);
    } else {
        ClearScreen(s);
    }
}

void CursorLeftWrap(Screen& s, int n) {
    int row = s.term.cursorRow, col = CursorColumn(s);
    const int len = s.buf.lineLength;
    for (n = std::min(n, s.buf.rows * len); n > 0; --n) {
        if (col > 1) {
            --col;
        } else if (row > 1) {
            --row;
            col = len;
        } else {
            break;
        }
    }
    GotoRowCol(s, row, col);
}

void CursorRightWrap(Screen& s, int n) {
    int row = s.term.cursorRow, col = CursorColumn(s);
    const int len = s.buf.lineLength;
    for (n = std::min(n, s.buf.rows * len); n > 0; --n) {
        if (col < len) {
            ++col;
        } else if (row < s.buf.rows) {
            ++row;
            col = 1;
        } else {
            break;
        }
    }
    GotoRowCol(s, row, col);
}

void SetRows(Interpreter& in, int rows) {
    Screen& s = *in.screen;
    if (!SetScreenSize(s, std::to_string(s.buf.columns) + "x" + std::to_string(rows))) return;
    s.term.topMargin = 1;
    s.term.bottomMargin = s.buf.rows;
    GotoRowCol(s, std::min(s.term.cursorRow, s.buf.rows), CursorColumn(s));
}

uint16_t Invisible(uint16_t attr) { return uint16_t((attr & 0xFFF0) | ((attr >> 4) & 7)); }

// ESC G of VIEWPOINT: a field start at the cursor whose attribute runs to
// the next field start; the cells keep their protection, and protected ones
// take the attribute with the protect-field bits.
void FieldAttributeKeepingProtection(Screen& s, int bits) {
    TerminalState& t = s.term;
    if (t.cursorRow > s.buf.rows) return;
    auto attrOf = [&](int combination) {
        const uint16_t a = t.colourTable[std::size_t(combination & 15)];
        return (bits & 16) ? Invisible(a) : a;
    };
    const uint16_t plain = attrOf(bits), guarded = attrOf(bits | t.protectFieldBits);
    int row = t.cursorRow, col = CursorColumn(s);
    uint8_t& startFlags = RowFlags(s, row)[col - 1];
    startFlags = uint8_t((startFlags & kProtectedFlag) | kFieldStartFlag);
    MarkFieldLine(s.buf, row);
    RowCells(s, row)[col - 1] = Cell{32, (startFlags & kProtectedFlag) ? guarded : plain};
    bool fieldEnds = false;
    for (int r = row, c = col + 1; r <= s.buf.rows && !fieldEnds; ++r, c = 1) {
        Cell* cells = RowCells(s, r);
        const uint8_t* flags = RowFlags(s, r);
        for (; c <= s.buf.lineLength; ++c) {
            if (flags[c - 1] & kFieldStartFlag) {
                fieldEnds = true;
                break;
            }
            cells[c - 1].attr = (flags[c - 1] & kProtectedFlag) ? guarded : plain;
        }
    }
    Repaint(s);
    t.cursorCol = std::min(col + 1, s.buf.lineLength + 1);
}

void EmbeddedAttribute(Screen& s, int bits) {
    SetFieldAttribute(s, bits, 0);
    s.term.attributeIndex = kEmbeddedAttributes;
    s.term.writeProtection = 3;
}

void CharacterAttribute(Interpreter& in, int bits) {
    TerminalState& t = in.screen->term;
    if (in.family.propagate) {
        EmbeddedAttribute(*in.screen, bits);
        return;
    }
    int combination = bits & 15;
    if (t.writeProtection == 3) combination |= t.protectFieldBits & 15;
    if (bits & 16) {
        t.attributeIndex = kExplicitColour;
        t.explicitColour = Invisible(t.colourTable[std::size_t(combination)]);
    } else {
        t.attributeIndex = combination;
    }
}

// The graphics set paired with a text set, and back.
uint8_t GraphicsOf(uint8_t code) {
    switch (code) {
    case kSetWyseText: return kSetWyseGraphics;
    case kSetOemHigh: return kSetPcHigh;
    case kSetAscii: return kSetPcControls;
    default: return code;
    }
}
uint8_t TextOf(uint8_t code) {
    switch (code) {
    case kSetWyseGraphics: return kSetWyseText;
    case kSetPcHigh: return kSetOemHigh;
    case kSetPcControls: return kSetAscii;
    default: return code;
    }
}

void WriteUnit(Screen& s, uint16_t unit) {
    const char16_t u = char16_t(unit);
    if (s.term.insertMode) InsertChars(s, 1);
    WriteUnits(s, std::u16string_view(&u, 1));
}

void SetG(Interpreter& in, int set, uint8_t code) {
    CharsetState& cs = in.charsets;
    cs.g[set] = code;
    cs.national[set] = kNrcNone;
    if (cs.glIndex == set) {
        cs.gl = code;
        cs.glNational = kNrcNone;
    }
    if (cs.grIndex == set) cs.gr = code;
}

// Bank contents by selector byte; -1 for a selector the family lacks.
int BankSet(const Interpreter& in, int selector) {
    if (in.descriptor->name == "TV965") {
        static const uint8_t kTv965[9] = {0, 0, 0, 144, 3, 6, 0, 3, 3};
        return selector >= '0' && selector <= '8' ? kTv965[selector - '0'] : -1;
    }
    switch (selector) {
    case '`': return kSetWyseText;
    case 'a': return kSetOemHigh;
    case 'b': return kSetAscii;
    case 'c': case 'd': return kSetWyseText;
    case '@': return kSetWyseText;
    case 'A': return kSetOemHigh;
    case 'B': return kSetWyseText;
    case 'C': return kSetIbm3161;
    case 'D': return kSetAscii;
    case 'E': return kSetIbm3161Lines;
    case 'F': return kSetTable;
    case 'G': case 'H': return 20;  // shown with code page 437
    default: return selector >= 'e' && selector <= 'j' ? kSetAscii : -1;
    }
}

int BankNumber(int p) { return p >= '0' && p <= '3' ? p - '0' : -1; }

// The page a row names by the digit in its pattern (ESC w 3, ESC [ 2 S).
int PageOfRow(const Interpreter& in, const ScanMatch& m) {
    if (m.row < 0 || size_t(m.row) >= in.descriptor->sequences.size()) return -1;
    const SequenceEntry& e = in.descriptor->sequences[size_t(m.row)];
    for (int i = e.length - 1; i >= 0; --i)
        if (e.pattern[i] >= '0' && e.pattern[i] <= '9') return e.pattern[i] - '0';
    return -1;
}

char Binary(int v) { return char(std::clamp(v + 31, 0, 255)); }

std::string TwoDigits(int v, int width) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%0*d", width, std::clamp(v, 0, 999));
    return buf;
}

// A cell back into the byte the host wrote: ASCII as it is, the rest of
// code page 437 by its position, anything else "?".
char HostByte(uint16_t unit) {
    if (unit >= 32 && unit < 127) return char(unit);
    for (int b = 128; b < 256; ++b)
        if (Cp437(uint8_t(b)) == unit) return char(b);
    return unit == 0 ? ' ' : '?';
}

// ESC 4 and ESC 6 of WYSE60: the line from column 1 up to the cursor (the
// cells before it: the cursor stands after what was typed).
void SendLine(Interpreter& in, bool marked) {
    Screen& s = *in.screen;
    const int row = s.term.cursorRow, last = CursorColumn(s) - 1;
    const bool protect = s.term.protectMode != 0;
    std::string out;
    bool inRun = false;
    for (int c = 1; c <= last; ++c) {
        const Cell cell = CellAt(s, row, c);
        const bool guarded = protect && (FlagsAt(s, row, c) & kProtectedFlag);
        if (guarded && !inRun) {
            out += marked ? std::string{ESC, ')'} : std::string(1, FS);
            inRun = true;
        } else if (!guarded && inRun) {
            if (marked) out += std::string{ESC, '('};
            inRun = false;
        }
        if (!guarded || marked) out += HostByte(cell.ch);
    }
    if (inRun && marked) out += std::string{ESC, '('};
    out += '\r';
    in.reply += out;
    if (!protect) {
        CarriageReturn(s);
        LineFeed(s);
    }
}

uint16_t CurrentFill(const Screen& s) { return CurrentAttribute(s); }

// Fills the rectangle between the cursor and (row, col), inclusive.
void FillTo(Interpreter& in, int row, int col, Cell cell, bool protect) {
    Screen& s = *in.screen;
    const int r0 = s.term.cursorRow, c0 = CursorColumn(s);
    row = std::clamp(row, 1, s.buf.rows);
    col = std::clamp(col, 1, s.buf.lineLength);
    Rect r{std::min(r0, row), std::min(c0, col), std::max(r0, row), std::max(c0, col)};
    FillRect(s, r, cell);
    if (protect)
        for (int y = r.top; y <= r.bottom; ++y)
            std::fill(RowFlags(s, y) + (r.left - 1), RowFlags(s, y) + r.right, kProtectedFlag);
}

void FillSize(Interpreter& in, int columns, int rows, Cell cell, bool protect) {
    Screen& s = *in.screen;
    if (columns < 1 || rows < 1) return;
    FillTo(in, s.term.cursorRow + rows - 1, CursorColumn(s) + columns - 1, cell, protect);
}

std::u16string Latin1Text(std::span<const uint8_t> text, size_t limit) {
    std::u16string out;
    for (size_t i = 0; i < text.size() && i < limit; ++i) out += char16_t(text[i]);
    return out;
}

void SetHostStatus(Interpreter& in, std::string_view lead, std::span<const uint8_t> text) {
    std::string t(lead);
    t.append(text.begin(), text.end());
    if (t.size() > size_t(kStatusTextLength)) t.resize(size_t(kStatusTextLength));
    in.hostStatusText = t;
    in.family.hostStatusOn = true;
}

// Label field n (selectors "0"-"?" and "P"-"_") of the status text: ten
// wide from column n * 10 + 1 on 80 columns, else 132 / 16 wide from column
// n * 132 / 16 + 2; clipped to the status text and the screen.
void WriteLabel(Interpreter& in, int selector, std::span<const uint8_t> text) {
    int n;
    if (selector >= '0' && selector <= '?') n = selector - '0';
    else if (selector >= 'P' && selector <= '_') n = selector - 'P';
    else return;
    const int columns = in.screen->buf.columns;
    const int start = columns > 80 ? n * 132 / 16 + 1 : n * 10;
    const int width = columns > 80 ? 132 / 16 : 10;
    const int end = std::min({start + width, kStatusTextLength, columns});
    std::u16string& st = in.family.statusText;
    if (st.size() < size_t(kStatusTextLength)) st.resize(size_t(kStatusTextLength), u' ');
    for (int c = start; c < end; ++c) {
        const size_t i = size_t(c - start);
        st[size_t(c)] = i < text.size() ? char16_t(Cp437(text[i])) : u' ';
    }
}

void SendAnswerback(Interpreter& in) {
    const FamilyState& f = in.family;
    if (!f.answerbackEnabled) return;
    if (f.answerbackConcealed) {
        std::string a = in.config.answerback;
        std::replace(a.begin(), a.end(), '|', '\r');
        in.reply += a;
    }
    in.reply += ACK;
}

void PrivateModes(Interpreter& in, const ScanMatch& m, bool set) {
    // ESC [ ? 62 ; style h: the cursor style; 63 duplex; 65 the CR-LF option.
    const int mode = m.params[0], value = m.params[1];
    Screen& s = *in.screen;
    FamilyState& f = in.family;
    switch (mode) {
    case 62:
        if (!set) {
            s.term.cursorVisible = false;
        } else if (value >= 0 && value <= 3) {
            f.cursorShape = value < 2 ? CursorShape::Block : CursorShape::Underline;
            f.cursorBlinking = value % 2 == 0;
            s.term.cursorVisible = true;
        }
        break;
    case 63: in.fullDuplex = !set; break;
    case 65: in.config.autoLineFeed = set; break;
    default: break;
    }
}

void SetCursorShape(Interpreter& in, CursorShape shape, bool blinking) {
    in.family.cursorShape = shape;
    in.family.cursorBlinking = blinking;
    in.screen->term.cursorVisible = true;
}

}  // namespace

namespace detail {

void SwitchPage(Interpreter& in, int n) {
    Screen& s = *in.screen;
    if (n < 0 || n >= kPageCount) return;
    FamilyState& f = in.family;
    f.pageTypes[size_t(s.currentPage)] = in.type;
    const std::string_view current = in.type->name;
    const PageResult pr = SelectPage(s, n);
    if (pr == PageResult::Restored) {
        const TerminalType* own = f.pageTypes[size_t(n)];
        SelectTerminalType(in, own ? own->name : current, false);
    } else if (pr == PageResult::Created) {
        const bool backToC332 = f.switchedFromC332;
        SelectTerminalType(in, backToC332 ? "C332" : current, true);
    }
}

void SelectFamilyDefaults(Interpreter& in, const TerminalType& type, const TerminalDescriptor& d) {
    FamilyState& f = in.family;
    if (d.name == "WYSE60") {
        f.propagate = type.name != "WYSE60";
        f.banks = {kSetWyseText, kSetOemHigh, kSetWyseText, kSetOemHigh};
    } else if (d.name == "ibm3161") {
        f.propagate = false;
    }
    f.widthClearRule = d.widthClearRule;
    f.hostStatusOn = false;
    f.statusText = kDefaultStatusText16;
    // The switch of C332 to VT220 holds while VT220 stays (its soft resets
    // select it again).
    if (type.name != "VT220") f.switchedFromC332 = false;
    in.screen->term.scrollingAllowed = true;
}

bool FamilyDispatch(Interpreter& in, Token tok, const ScanMatch& m, std::span<const uint8_t> text) {
    Screen& s = *in.screen;
    TerminalState& t = s.term;
    FamilyState& f = in.family;
    const int p1 = m.params[0];
    switch (tok) {
    // Cursor motions; in protect mode each ends on an unprotected cell.
    case Token::CURSOR_HOME: GotoRowCol(s, 1, 1); Skip(s, 1); break;
    case Token::CURSOR_LEFT_WRAP: CursorLeftWrap(s, Repeat(m)); Skip(s, -1); break;
    case Token::CURSOR_LEFT_ROW_WRAP:
        GotoRowCol(s, t.cursorRow, CursorColumn(s) > 1 ? CursorColumn(s) - 1 : s.buf.lineLength);
        Skip(s, -1);
        break;
    case Token::CURSOR_RIGHT_WRAP: CursorRightWrap(s, Repeat(m)); Skip(s, 1); break;
    case Token::CURSOR_RIGHT_ROW_WRAP:
        GotoRowCol(s, t.cursorRow, CursorColumn(s) < s.buf.lineLength ? CursorColumn(s) + 1 : 1);
        Skip(s, 1);
        break;
    case Token::CURSOR_UP_WRAP:
        GotoRowCol(s, t.cursorRow > 1 ? t.cursorRow - 1 : s.buf.rows, CursorColumn(s));
        Skip(s, -1);
        break;
    case Token::CURSOR_DOWN_WRAP:
        GotoRowCol(s, t.cursorRow < s.buf.rows ? t.cursorRow + 1 : 1, CursorColumn(s));
        Skip(s, 1);
        break;
    case Token::CURSOR_UP: {
        const int stop = t.cursorRow >= t.topMargin ? t.topMargin : 1;
        GotoRowCol(s, std::max(t.cursorRow - std::min(Repeat(m), s.buf.rows), stop), CursorColumn(s));
        Skip(s, -1);
        break;
    }
    case Token::CURSOR_DOWN: {
        const int stop = t.cursorRow <= t.bottomMargin ? t.bottomMargin : s.buf.rows;
        GotoRowCol(s, std::min(t.cursorRow + std::min(Repeat(m), s.buf.rows), stop), CursorColumn(s));
        Skip(s, 1);
        break;
    }
    case Token::CURSOR_RIGHT:
        GotoRowCol(s, t.cursorRow, std::min(CursorColumn(s) + std::min(Repeat(m), s.buf.lineLength), s.buf.lineLength));
        Skip(s, 1);
        break;
    case Token::CURSOR_LEFT:
        GotoRowCol(s, t.cursorRow, std::max(CursorColumn(s) - Repeat(m), 1));
        Skip(s, -1);
        break;
    case Token::CURSOR_POSITION: {
        int row = std::max(p1, 1);
        if (t.originMode) row = std::min(t.topMargin + row - 1, t.bottomMargin);
        GotoRowCol(s, row, std::max(m.params[1], 1));
        Skip(s, 1);
        break;
    }
    case Token::CURSOR_ADDRESS_COL_ROW: {
        int row = m.params[1];
        if (row >= 49) row -= 48;
        GotoRowCol(s, std::max(row, 1), std::max(p1, 1));
        Skip(s, 1);
        break;
    }
    case Token::CURSOR_ROW:
        if (p1 >= 1) GotoRowCol(s, p1, CursorColumn(s));
        Skip(s, 1);
        break;
    case Token::CURSOR_COLUMN:
        if (p1 >= 1) GotoRowCol(s, t.cursorRow, p1);
        Skip(s, 1);
        break;
    case Token::CARRIAGE_RETURN:
        CarriageReturn(s);
        if (in.config.autoLineFeed) LineFeed(s);
        Skip(s, 1);
        break;
    case Token::LINE_FEED: LineFeed(s); Skip(s, 1); break;
    case Token::NEXT_LINE: CarriageReturn(s); LineFeed(s); Skip(s, 1); break;
    case Token::REVERSE_INDEX:
        if (t.cursorRow == t.topMargin) {
            if (t.scrollingAllowed && t.protectMode == 0) ScrollRegionDown(s, 1);
        } else if (t.cursorRow > 1) {
            GotoRowCol(s, t.cursorRow - 1, CursorColumn(s));
        }
        Skip(s, -1);
        break;
    case Token::TAB: TabForward(s, 1); Skip(s, 1); break;
    case Token::TAB_FORWARD: TabForward(s, std::min(Repeat(m), TabStops::kCapacity)); Skip(s, 1); break;
    case Token::BACK_TAB: TabBackward(s, std::min(Repeat(m), TabStops::kCapacity)); Skip(s, -1); break;
    case Token::FIELD_TAB: FieldTab(s, true); break;
    case Token::TAB_OR_FIELD:
        if (t.protectMode == 2) {
            FieldTab(s, false);
        } else {
            TabForward(s, 1);
            Skip(s, 1);
        }
        break;

    // Erasures: in protect mode only unprotected cells.
    case Token::CLEAR_SCREEN: ClearFamilyScreen(in); break;
    case Token::CLEAR_SCREEN_ALWAYS: ClearScreen(s); break;
    case Token::CLEAR_TO_NORMAL:
        t.attributeIndex = 0;
        t.writeProtection = 0;
        t.protectMode = 0;
        t.scrollingAllowed = true;
        t.insertMode = false;
        PushScreenToReview(s);
        GotoRowCol(s, 1, 1);
        break;
    case Token::FILL_SCREEN: {
        const uint16_t ch = Cp437(uint8_t(p1));
        if (t.protectMode) {
            EraseUnprotected(s, 5, ResetsAttribute(in), ch);
            HomeSkipping(s);
        } else {
            FillRect(s, Rect{1, 1, s.buf.rows, s.buf.lineLength}, Cell{ch, t.colourTable[0]});
            GotoRowCol(s, 1, 1);
        }
        break;
    }
    case Token::ERASE_LINE_END:
        if (t.protectMode) EraseUnprotected(s, 0, ResetsAttribute(in));
        else EraseToLineEnd(s);
        break;
    case Token::ERASE_LINE_FIELD:
        if (t.protectMode) EraseUnprotected(s, 6, ResetsAttribute(in));
        else EraseToLineEnd(s);
        break;
    case Token::ERASE_SCREEN_END:
        if (t.protectMode) EraseUnprotected(s, 3, ResetsAttribute(in));
        else EraseToScreenEnd(s);
        break;
    case Token::ERASE_UNPROTECTED_END: EraseUnprotected(s, 3, ResetsAttribute(in)); break;

    // Lines and characters.
    case Token::INSERT_LINES:
    case Token::DELETE_LINES:
        if (t.cursorRow >= t.topMargin && t.cursorRow <= t.bottomMargin) {
            const int n = std::min(Repeat(m), s.buf.rows);
            if (tok == Token::INSERT_LINES) InsertLines(s, n);
            else DeleteLines(s, n);
        }
        break;
    case Token::INSERT_LINE_COL1:
    case Token::DELETE_LINE_COL1:
        if (t.protectMode == 0) {
            if (tok == Token::INSERT_LINE_COL1) InsertLines(s, 1);
            else DeleteLines(s, 1);
            CarriageReturn(s);
        }
        break;
    case Token::INSERT_LINE_PROTECTED: InsertLinesProtected(s, 1); break;
    case Token::DELETE_LINE_PROTECTED: DeleteLinesProtected(s, 1); break;
    case Token::INSERT_CHARS: InsertChars(s, std::min(Repeat(m), s.buf.lineLength)); break;
    case Token::DELETE_CHARS: DeleteChars(s, std::min(Repeat(m), s.buf.lineLength)); break;
    case Token::DELETE_CHAR_PROTECTED: DeleteCharsProtected(s, 1); break;
    case Token::INSERT_WRITE_CP437: {
        InsertChars(s, 1);
        const char16_t u = char16_t(Cp437(uint8_t(p1)));
        WriteUnits(s, std::u16string_view(&u, 1));
        break;
    }
    case Token::SHIFT_SCREEN_LEFT: ShiftScreenLeft(s, 1); break;
    case Token::SHIFT_SCREEN_RIGHT: ShiftScreenRight(s, 1); break;

    // Modes.
    case Token::INSERT_MODE_TOGGLE: t.insertMode = !t.insertMode; break;
    case Token::PROTECT_MODE_ON: t.protectMode = 1; Skip(s, 1); break;
    case Token::BLOCK_MODE_ON:
        t.protectMode = 2;
        t.scrollingAllowed = false;
        break;
    case Token::PROTECT_MODE_OFF:
        // Leaving block mode lets the screen scroll again.
        if (t.protectMode == 2) t.scrollingAllowed = true;
        t.protectMode = 0;
        break;
    case Token::WRITE_PROTECT_ON: t.writeProtection = 1; break;
    case Token::WRITE_PROTECT_OFF: t.writeProtection = 0; break;
    case Token::SCROLLING_OFF: t.scrollingAllowed = false; break;
    case Token::SCROLLING_ON: t.scrollingAllowed = true; break;
    case Token::DUPLEX:
        if (p1 == 'F') in.fullDuplex = true;
        else if (p1 == 'H') in.fullDuplex = false;
        break;
    case Token::IBM_COMPAT_ON: f.ibmCompatible = true; break;
    case Token::IBM_COMPAT_OFF: f.ibmCompatible = false; break;
    case Token::WIDTH_CLEAR_NEVER: f.widthClearRule = 1; break;
    case Token::WIDTH_CLEAR_CHANGED: f.widthClearRule = 2; break;
    case Token::ROWS_24: SetRows(in, 24); break;
    case Token::ROWS_25: SetRows(in, 25); break;
    case Token::ROWS_42: SetRows(in, 42); break;
    case Token::ROWS_43: SetRows(in, 43); break;
    case Token::CHAR_SEND_ON: f.charSendMode = true; break;
    case Token::CHAR_SEND_OFF: f.charSendMode = false; break;
    case Token::SOFT_RESET_HOME:
        SelectTerminalType(in, in.type->name, true);
        GotoRowCol(s, 1, 1);
        break;
    case Token::C332_MODE_SET: PrivateModes(in, m, true); break;
    case Token::C332_MODE_RESET: PrivateModes(in, m, false); break;
    case Token::CURSOR_BLOCK_BLINK: SetCursorShape(in, CursorShape::Block, true); break;
    case Token::CURSOR_BLOCK_STEADY: SetCursorShape(in, CursorShape::Block, false); break;
    case Token::CURSOR_UNDERLINE_BLINK: SetCursorShape(in, CursorShape::Underline, true); break;
    case Token::CURSOR_UNDERLINE_STEADY: SetCursorShape(in, CursorShape::Underline, false); break;

    // Attributes.
    case Token::FIELD_ATTRIBUTE: EmbeddedAttribute(s, p1); break;
    case Token::FIELD_ATTRIBUTE_KEEP: FieldAttributeKeepingProtection(s, p1); break;
    case Token::CHAR_ATTRIBUTE: CharacterAttribute(in, p1); break;
    case Token::PROTECT_FIELD_BITS: t.protectFieldBits = uint8_t(p1 & 15); break;
    case Token::PROTECT_BITS_NORMAL: t.protectFieldBits = 0; break;
    case Token::PROTECT_BITS_REVERSE: t.protectFieldBits = 4; break;
    case Token::PROTECT_BITS_DIM: t.protectFieldBits = 1; break;
    case Token::PROTECT_BITS_ADD_BLINK: t.protectFieldBits |= 2; break;
    case Token::PROTECT_BITS_ADD_UNDERLINE: t.protectFieldBits |= 8; break;
    case Token::PROTECT_BITS_ADD_REVERSE: t.protectFieldBits |= 4; break;
    case Token::PROTECT_BITS_ADD_DIM: t.protectFieldBits |= 1; break;

    // Character sets: graphics shifts, banks, the IBM 3161 sets.
    case Token::GRAPHICS_SHIFT_ON: in.charsets.gl = GraphicsOf(in.charsets.gl); break;
    case Token::GRAPHICS_SHIFT_OFF: in.charsets.gl = TextOf(in.charsets.gl); break;
    case Token::GRAPHICS_CHAR:
        WriteUnit(s, MapGraphic(GraphicsOf(in.charsets.gl), 0, uint8_t(p1)));
        in.charsets.gl = TextOf(in.charsets.gl);
        break;
    case Token::ESC_GRAPHIC:
        if (p1 < 33) {
            WriteUnit(s, MapGraphic(GraphicsOf(in.charsets.gl), 0, uint8_t(p1)));
        } else {
            // Not a sequence of this family: the byte is read again.
            in.giveBack.insert(in.giveBack.begin(), char(p1));
        }
        break;
    case Token::BANK_LOAD: {
        const int bank = BankNumber(p1), set = BankSet(in, m.params[1]);
        if (bank >= 0 && set >= 0) f.banks[size_t(bank)] = uint8_t(set);
        break;
    }
    case Token::G0_FROM_BANK:
    case Token::G1_FROM_BANK: {
        const int bank = BankNumber(p1);
        if (bank >= 0) SetG(in, tok == Token::G0_FROM_BANK ? 0 : 1, f.banks[size_t(bank)]);
        break;
    }
    case Token::GL_TABLE_PROTECTED:
        in.charsets.gl = kSetTable;
        in.charsets.glNational = kNrcNone;
        t.writeProtection = 1;
        break;
    case Token::GL_G0_UNPROTECTED:
        in.charsets.glIndex = 0;
        in.charsets.gl = in.charsets.g[0];
        in.charsets.glNational = in.charsets.national[0];
        t.writeProtection = 0;
        break;
    case Token::IBM_G0_SELECT:
    case Token::IBM_G1_SELECT: {
        if (p1 != '@' && p1 != 'A') break;
        const int set = tok == Token::IBM_G0_SELECT ? 0 : 1;
        SetG(in, set, p1 == '@' ? uint8_t(kSetAscii) : uint8_t(kSetIbm3161));
        if (set == 1) {
            in.charsets.grIndex = 1;
            in.charsets.gr = in.charsets.g[1];
        }
        break;
    }

    // Pages.
    case Token::SELECT_PAGE: {
        const int page = m.given ? p1 : PageOfRow(in, m);
        if (page != kOmitted) SwitchPage(in, page);
        break;
    }
    case Token::PAGE_NEXT: SwitchPage(in, (s.currentPage + 1) % kPageCount); break;
    case Token::PAGE_PREVIOUS: SwitchPage(in, (s.currentPage + kPageCount - 1) % kPageCount); break;
    case Token::PAGE_AND_CURSOR: {
        const int page = p1 - 17;
        if (page < 0 || page >= kPageCount) break;
        SwitchPage(in, page);
        GotoRowCol(s, std::max(m.params[1], 1), std::max(m.params[2], 1));
        break;
    }

    // Reads of the cursor and the screen.
    case Token::CURSOR_READ:
        in.reply += std::string{Binary(t.cursorRow), Binary(CursorColumn(s)), '\r'};
        break;
    case Token::CURSOR_READ_NO_CR:
        in.reply += std::string{Binary(t.cursorRow), Binary(CursorColumn(s))};
        break;
    case Token::CURSOR_READ_PAGE:
        in.reply += std::string{char('0' + s.currentPage), Binary(t.cursorRow), Binary(CursorColumn(s)), '\r'};
        break;
    case Token::CURSOR_READ_DECIMAL:
        in.reply += TwoDigits(t.cursorRow, 2) + "R" + TwoDigits(CursorColumn(s), 3) + "C";
        break;
    case Token::HOST_READY_REPORT: in.reply += in.hostReady ? "B" : "F"; break;
    case Token::REPLY_ESC: in.reply += ESC; break;
    case Token::SEND_LINE: SendLine(in, false); break;
    case Token::SEND_LINE_MARKED: SendLine(in, true); break;
    case Token::SEND_CHAR: in.reply += HostByte(CellAt(s, t.cursorRow, CursorColumn(s)).ch); break;

    // Rectangles.
    case Token::RECT_FILL_TO:
        FillTo(in, p1, m.params[1], Cell{f.rectChar, CurrentFill(s)}, false);
        break;
    case Token::RECT_FILL_SIZE:
        FillSize(in, p1, m.params[1], Cell{f.rectChar, CurrentFill(s)}, false);
        break;
    case Token::RECT_FILL_CHAR:
        f.rectChar = Cp437(uint8_t(std::clamp(m.params[2] + 31, 0, 255)));
        FillTo(in, p1, m.params[1], Cell{f.rectChar, t.colourTable[0]}, false);
        break;
    case Token::RECT_FILL_TO_PROTECTED:
        FillTo(in, p1, m.params[1], Cell{f.rectChar, CurrentFill(s)}, true);
        break;
    case Token::RECT_FILL_SIZE_PROTECTED:
        FillSize(in, p1, m.params[1], Cell{f.rectChar, CurrentFill(s)}, true);
        break;

    // Status line, labels, title, answerback.
    case Token::HOST_STATUS_TEXT: SetHostStatus(in, "", text); break;
    case Token::HOST_STATUS_TEXT_BLANK: SetHostStatus(in, " ", text); break;
    case Token::HOST_STATUS_ON: f.hostStatusOn = true; break;
    case Token::HOST_STATUS_OFF:
        f.hostStatusOn = false;
        f.statusText = kDefaultStatusText16;
        break;
    case Token::CLEAR_STATUS_RESET:
        ClearFamilyScreen(in);
        f.hostStatusOn = false;
        f.statusText = kDefaultStatusText16;
        in.hostReady = true;
        break;
    case Token::KEY_OR_LABEL:
        in.keySelector = uint8_t(p1);
        in.continuation = Continuation::KeyOrLabel;
        break;
    case Token::LABEL_LINE: WriteLabel(in, p1, text); break;
    case Token::SET_TITLE: in.title = Latin1Text(text, 100); break;
    case Token::ANSWERBACK_FLAGS: SendAnswerback(in); break;
    case Token::ANSWERBACK_SET:
        in.config.answerback.assign(text.begin(), text.begin() + std::min<size_t>(text.size(), 30));
        break;
    case Token::ANSWERBACK_CONCEAL: f.answerbackConcealed = true; break;
    case Token::ANSWERBACK_REVEAL: f.answerbackConcealed = false; break;
    case Token::ANSWERBACK_ENABLE: f.answerbackEnabled = true; break;
    case Token::ANSWERBACK_DISABLE: f.answerbackEnabled = false; break;
    case Token::CHAR_DEFINITION_START: in.continuation = Continuation::CharDefinition; break;

    case Token::SWITCH_TO_VT220:
        SelectTerminalType(in, "VT220", true);
        in.family.switchedFromC332 = true;
        break;
    default:
        return false;
    }
    return true;
}

}  // namespace detail

}  // namespace qw::engine
