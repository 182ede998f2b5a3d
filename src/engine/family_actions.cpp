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
    RowColours(s, row)[col - 1] = 0;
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
    if (s.term.insertMode) InsertForWriting(s, 1);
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

namespace {

// Moves one row or column, wrapping at the screen's edges.
constexpr void WrappingCursorActions(ActionTable& t) {
    On(t, Token::CURSOR_HOME, [](const Action& a) { GotoRowCol(a.s, 1, 1); Skip(a.s, 1); });
    On(t, Token::CURSOR_LEFT_WRAP, [](const Action& a) { CursorLeftWrap(a.s, Repeat(a.m)); Skip(a.s, -1); });
    On(t, Token::CURSOR_LEFT_ROW_WRAP, [](const Action& a) {
        const int col = CursorColumn(a.s);
        GotoRowCol(a.s, a.t.cursorRow, col > 1 ? col - 1 : a.s.buf.lineLength);
        Skip(a.s, -1);
    });
    On(t, Token::CURSOR_RIGHT_WRAP, [](const Action& a) { CursorRightWrap(a.s, Repeat(a.m)); Skip(a.s, 1); });
    On(t, Token::CURSOR_RIGHT_ROW_WRAP, [](const Action& a) {
        const int col = CursorColumn(a.s);
        GotoRowCol(a.s, a.t.cursorRow, col < a.s.buf.lineLength ? col + 1 : 1);
        Skip(a.s, 1);
    });
    On(t, Token::CURSOR_UP_WRAP, [](const Action& a) {
        GotoRowCol(a.s, a.t.cursorRow > 1 ? a.t.cursorRow - 1 : a.s.buf.rows, CursorColumn(a.s));
        Skip(a.s, -1);
    });
    On(t, Token::CURSOR_DOWN_WRAP, [](const Action& a) {
        GotoRowCol(a.s, a.t.cursorRow < a.s.buf.rows ? a.t.cursorRow + 1 : 1, CursorColumn(a.s));
        Skip(a.s, 1);
    });
}

// Cursor motions; in protect mode each ends on an unprotected cell.
constexpr void CursorActions(ActionTable& t) {
    On(t, Token::CURSOR_UP, [](const Action& a) {
        const int stop = a.t.cursorRow >= a.t.topMargin ? a.t.topMargin : 1;
        GotoRowCol(a.s, std::max(a.t.cursorRow - std::min(Repeat(a.m), a.s.buf.rows), stop), CursorColumn(a.s));
        Skip(a.s, -1);
    });
    On(t, Token::CURSOR_DOWN, [](const Action& a) {
        const int stop = a.t.cursorRow <= a.t.bottomMargin ? a.t.bottomMargin : a.s.buf.rows;
        GotoRowCol(a.s, std::min(a.t.cursorRow + std::min(Repeat(a.m), a.s.buf.rows), stop), CursorColumn(a.s));
        Skip(a.s, 1);
    });
    On(t, Token::CURSOR_RIGHT, [](const Action& a) {
        const int cols = a.s.buf.lineLength;
        GotoRowCol(a.s, a.t.cursorRow, std::min(CursorColumn(a.s) + std::min(Repeat(a.m), cols), cols));
        Skip(a.s, 1);
    });
    On(t, Token::CURSOR_LEFT, [](const Action& a) {
        GotoRowCol(a.s, a.t.cursorRow, std::max(CursorColumn(a.s) - Repeat(a.m), 1));
        Skip(a.s, -1);
    });
    On(t, Token::CURSOR_POSITION, [](const Action& a) {
        int row = std::max(a.p1, 1);
        if (a.t.originMode) row = std::min(a.t.topMargin + row - 1, a.t.bottomMargin);
        GotoRowCol(a.s, row, std::max(a.m.params[1], 1));
        Skip(a.s, 1);
    });
    On(t, Token::CURSOR_ADDRESS_COL_ROW, [](const Action& a) {
        int row = a.m.params[1];
        if (row >= 49) row -= 48;
        GotoRowCol(a.s, std::max(row, 1), std::max(a.p1, 1));
        Skip(a.s, 1);
    });
    On(t, Token::CURSOR_ROW, [](const Action& a) {
        if (a.p1 >= 1) GotoRowCol(a.s, a.p1, CursorColumn(a.s));
        Skip(a.s, 1);
    });
    On(t, Token::CURSOR_COLUMN, [](const Action& a) {
        if (a.p1 >= 1) GotoRowCol(a.s, a.t.cursorRow, a.p1);
        Skip(a.s, 1);
    });
    On(t, Token::REVERSE_INDEX, [](const Action& a) {
        if (a.t.cursorRow == a.t.topMargin) {
            if (a.t.scrollingAllowed && a.t.protectMode == 0) ScrollRegionDown(a.s, 1);
        } else if (a.t.cursorRow > 1) {
            GotoRowCol(a.s, a.t.cursorRow - 1, CursorColumn(a.s));
        }
        Skip(a.s, -1);
    });
}

constexpr void LineAndTabActions(ActionTable& t) {
    On(t, Token::CARRIAGE_RETURN, [](const Action& a) {
        CarriageReturn(a.s);
        if (a.in.config.autoLineFeed) LineFeed(a.s);
        Skip(a.s, 1);
    });
    On(t, Token::LINE_FEED, [](const Action& a) { LineFeed(a.s); Skip(a.s, 1); });
    On(t, Token::NEXT_LINE, [](const Action& a) { CarriageReturn(a.s); LineFeed(a.s); Skip(a.s, 1); });
    On(t, Token::TAB, [](const Action& a) { TabForward(a.s, 1); Skip(a.s, 1); });
    On(t, Token::TAB_FORWARD, [](const Action& a) {
        TabForward(a.s, std::min(Repeat(a.m), TabStops::kCapacity));
        Skip(a.s, 1);
    });
    On(t, Token::BACK_TAB, [](const Action& a) {
        TabBackward(a.s, std::min(Repeat(a.m), TabStops::kCapacity));
        Skip(a.s, -1);
    });
    On(t, Token::FIELD_TAB, [](const Action& a) { FieldTab(a.s, true); });
    On(t, Token::TAB_OR_FIELD, [](const Action& a) {
        if (a.t.protectMode == 2) {
            FieldTab(a.s, false);
            return;
        }
        TabForward(a.s, 1);
        Skip(a.s, 1);
    });
}

// Erasures: in protect mode only unprotected cells.
constexpr void EraseActions(ActionTable& t) {
    On(t, Token::CLEAR_SCREEN, [](const Action& a) { ClearFamilyScreen(a.in); });
    On(t, Token::CLEAR_SCREEN_ALWAYS, [](const Action& a) { ClearScreen(a.s); });
    On(t, Token::CLEAR_TO_NORMAL, [](const Action& a) {
        a.t.attributeIndex = 0;
        a.t.writeProtection = 0;
        a.t.protectMode = 0;
        a.t.scrollingAllowed = true;
        a.t.insertMode = false;
        PushScreenToReview(a.s);
        GotoRowCol(a.s, 1, 1);
    });
    On(t, Token::FILL_SCREEN, [](const Action& a) {
        const uint16_t ch = Cp437(uint8_t(a.p1));
        if (a.t.protectMode) {
            EraseUnprotected(a.s, 5, ResetsAttribute(a.in), ch);
            HomeSkipping(a.s);
        } else {
            FillRect(a.s, Rect{1, 1, a.s.buf.rows, a.s.buf.lineLength}, Cell{ch, a.t.colourTable[0]});
            GotoRowCol(a.s, 1, 1);
        }
    });
    On(t, {Token::ERASE_LINE_END, Token::ERASE_LINE_FIELD}, [](const Action& a) {
        if (!a.t.protectMode) EraseToLineEnd(a.s);
        else EraseUnprotected(a.s, a.tok == Token::ERASE_LINE_END ? 0 : 6, ResetsAttribute(a.in));
    });
    On(t, Token::ERASE_SCREEN_END, [](const Action& a) {
        if (a.t.protectMode) EraseUnprotected(a.s, 3, ResetsAttribute(a.in));
        else EraseToScreenEnd(a.s);
    });
    On(t, Token::ERASE_UNPROTECTED_END, [](const Action& a) { EraseUnprotected(a.s, 3, ResetsAttribute(a.in)); });
}

constexpr void LineAndCharActions(ActionTable& t) {
    On(t, {Token::INSERT_LINES, Token::DELETE_LINES}, [](const Action& a) {
        if (a.t.cursorRow < a.t.topMargin || a.t.cursorRow > a.t.bottomMargin) return;
        const int n = std::min(Repeat(a.m), a.s.buf.rows);
        if (a.tok == Token::INSERT_LINES) InsertLines(a.s, n);
        else DeleteLines(a.s, n);
    });
    On(t, {Token::INSERT_LINE_COL1, Token::DELETE_LINE_COL1}, [](const Action& a) {
        if (a.t.protectMode != 0) return;
        if (a.tok == Token::INSERT_LINE_COL1) InsertLines(a.s, 1);
        else DeleteLines(a.s, 1);
        CarriageReturn(a.s);
    });
    On(t, Token::INSERT_LINE_PROTECTED, [](const Action& a) { InsertLinesProtected(a.s, 1); });
    On(t, Token::DELETE_LINE_PROTECTED, [](const Action& a) { DeleteLinesProtected(a.s, 1); });
    On(t, Token::INSERT_CHARS, [](const Action& a) { InsertChars(a.s, std::min(Repeat(a.m), a.s.buf.lineLength)); });
    On(t, Token::DELETE_CHARS, [](const Action& a) { DeleteChars(a.s, std::min(Repeat(a.m), a.s.buf.lineLength)); });
    On(t, Token::DELETE_CHAR_PROTECTED, [](const Action& a) { DeleteCharsProtected(a.s, 1); });
    On(t, Token::INSERT_WRITE_CP437, [](const Action& a) {
        InsertChars(a.s, 1);
        const char16_t u = char16_t(Cp437(uint8_t(a.p1)));
        WriteUnits(a.s, std::u16string_view(&u, 1));
    });
    On(t, Token::SHIFT_SCREEN_LEFT, [](const Action& a) { ShiftScreenLeft(a.s, 1); });
    On(t, Token::SHIFT_SCREEN_RIGHT, [](const Action& a) { ShiftScreenRight(a.s, 1); });
}

constexpr void ProtectModeActions(ActionTable& t) {
    On(t, Token::INSERT_MODE_TOGGLE, [](const Action& a) { a.t.insertMode = !a.t.insertMode; });
    On(t, Token::PROTECT_MODE_ON, [](const Action& a) { a.t.protectMode = 1; Skip(a.s, 1); });
    On(t, Token::BLOCK_MODE_ON, [](const Action& a) {
        a.t.protectMode = 2;
        a.t.scrollingAllowed = false;
    });
    On(t, Token::PROTECT_MODE_OFF, [](const Action& a) {
        // Leaving block mode lets the screen scroll again.
        if (a.t.protectMode == 2) a.t.scrollingAllowed = true;
        a.t.protectMode = 0;
    });
    On(t, Token::WRITE_PROTECT_ON, [](const Action& a) { a.t.writeProtection = 1; });
    On(t, Token::WRITE_PROTECT_OFF, [](const Action& a) { a.t.writeProtection = 0; });
    On(t, Token::SCROLLING_OFF, [](const Action& a) { a.t.scrollingAllowed = false; });
    On(t, Token::SCROLLING_ON, [](const Action& a) { a.t.scrollingAllowed = true; });
}

constexpr void ModeActions(ActionTable& t) {
    On(t, Token::DUPLEX, [](const Action& a) {
        if (a.p1 == 'F') a.in.fullDuplex = true;
        else if (a.p1 == 'H') a.in.fullDuplex = false;
    });
    On(t, Token::IBM_COMPAT_ON, [](const Action& a) { a.in.family.ibmCompatible = true; });
    On(t, Token::IBM_COMPAT_OFF, [](const Action& a) { a.in.family.ibmCompatible = false; });
    On(t, Token::WIDTH_CLEAR_NEVER, [](const Action& a) { a.in.family.widthClearRule = 1; });
    On(t, Token::WIDTH_CLEAR_CHANGED, [](const Action& a) { a.in.family.widthClearRule = 2; });
    On(t, Token::ROWS_24, [](const Action& a) { SetRows(a.in, 24); });
    On(t, Token::ROWS_25, [](const Action& a) { SetRows(a.in, 25); });
    On(t, Token::ROWS_42, [](const Action& a) { SetRows(a.in, 42); });
    On(t, Token::ROWS_43, [](const Action& a) { SetRows(a.in, 43); });
    On(t, Token::CHAR_SEND_ON, [](const Action& a) { a.in.family.charSendMode = true; });
    On(t, Token::CHAR_SEND_OFF, [](const Action& a) { a.in.family.charSendMode = false; });
    On(t, Token::SOFT_RESET_HOME, [](const Action& a) {
        SelectTerminalType(a.in, a.in.type->name, true);
        GotoRowCol(a.s, 1, 1);
    });
    On(t, Token::C332_MODE_SET, [](const Action& a) { PrivateModes(a.in, a.m, true); });
    On(t, Token::C332_MODE_RESET, [](const Action& a) { PrivateModes(a.in, a.m, false); });
    On(t, Token::CURSOR_BLOCK_BLINK, [](const Action& a) { SetCursorShape(a.in, CursorShape::Block, true); });
    On(t, Token::CURSOR_BLOCK_STEADY, [](const Action& a) { SetCursorShape(a.in, CursorShape::Block, false); });
    On(t, Token::CURSOR_UNDERLINE_BLINK, [](const Action& a) { SetCursorShape(a.in, CursorShape::Underline, true); });
    On(t, Token::CURSOR_UNDERLINE_STEADY, [](const Action& a) { SetCursorShape(a.in, CursorShape::Underline, false); });
    On(t, Token::SWITCH_TO_VT220, [](const Action& a) {
        SelectTerminalType(a.in, "VT220", true);
        a.in.family.switchedFromC332 = true;
    });
}

constexpr void AttributeActions(ActionTable& t) {
    On(t, Token::FIELD_ATTRIBUTE, [](const Action& a) { EmbeddedAttribute(a.s, a.p1); });
    On(t, Token::FIELD_ATTRIBUTE_KEEP, [](const Action& a) { FieldAttributeKeepingProtection(a.s, a.p1); });
    On(t, Token::CHAR_ATTRIBUTE, [](const Action& a) { CharacterAttribute(a.in, a.p1); });
    On(t, Token::PROTECT_FIELD_BITS, [](const Action& a) { a.t.protectFieldBits = uint8_t(a.p1 & 15); });
    On(t, Token::PROTECT_BITS_NORMAL, [](const Action& a) { a.t.protectFieldBits = 0; });
    On(t, Token::PROTECT_BITS_REVERSE, [](const Action& a) { a.t.protectFieldBits = 4; });
    On(t, Token::PROTECT_BITS_DIM, [](const Action& a) { a.t.protectFieldBits = 1; });
    On(t, Token::PROTECT_BITS_ADD_BLINK, [](const Action& a) { a.t.protectFieldBits |= 2; });
    On(t, Token::PROTECT_BITS_ADD_UNDERLINE, [](const Action& a) { a.t.protectFieldBits |= 8; });
    On(t, Token::PROTECT_BITS_ADD_REVERSE, [](const Action& a) { a.t.protectFieldBits |= 4; });
    On(t, Token::PROTECT_BITS_ADD_DIM, [](const Action& a) { a.t.protectFieldBits |= 1; });
}

// Graphics shifts, banks, the IBM 3161 sets.
constexpr void CharsetActions(ActionTable& t) {
    On(t, Token::GRAPHICS_SHIFT_ON, [](const Action& a) { a.in.charsets.gl = GraphicsOf(a.in.charsets.gl); });
    On(t, Token::GRAPHICS_SHIFT_OFF, [](const Action& a) { a.in.charsets.gl = TextOf(a.in.charsets.gl); });
    On(t, Token::GRAPHICS_CHAR, [](const Action& a) {
        WriteUnit(a.s, MapGraphic(GraphicsOf(a.in.charsets.gl), 0, uint8_t(a.p1)));
        a.in.charsets.gl = TextOf(a.in.charsets.gl);
    });
    On(t, Token::ESC_GRAPHIC, [](const Action& a) {
        if (a.p1 < 33) WriteUnit(a.s, MapGraphic(GraphicsOf(a.in.charsets.gl), 0, uint8_t(a.p1)));
        // Not a sequence of this family: the byte is read again.
        else a.in.giveBack.insert(a.in.giveBack.begin(), char(a.p1));
    });
    On(t, Token::BANK_LOAD, [](const Action& a) {
        const int bank = BankNumber(a.p1), set = BankSet(a.in, a.m.params[1]);
        if (bank >= 0 && set >= 0) a.in.family.banks[size_t(bank)] = uint8_t(set);
    });
    On(t, {Token::G0_FROM_BANK, Token::G1_FROM_BANK}, [](const Action& a) {
        const int bank = BankNumber(a.p1);
        if (bank >= 0) SetG(a.in, a.tok == Token::G0_FROM_BANK ? 0 : 1, a.in.family.banks[size_t(bank)]);
    });
    On(t, Token::GL_TABLE_PROTECTED, [](const Action& a) {
        a.in.charsets.gl = kSetTable;
        a.in.charsets.glNational = kNrcNone;
        a.t.writeProtection = 1;
    });
    On(t, Token::GL_G0_UNPROTECTED, [](const Action& a) {
        CharsetState& cs = a.in.charsets;
        cs.glIndex = 0;
        cs.gl = cs.g[0];
        cs.glNational = cs.national[0];
        a.t.writeProtection = 0;
    });
    On(t, {Token::IBM_G0_SELECT, Token::IBM_G1_SELECT}, [](const Action& a) {
        if (a.p1 != '@' && a.p1 != 'A') return;
        const int set = a.tok == Token::IBM_G0_SELECT ? 0 : 1;
        SetG(a.in, set, a.p1 == '@' ? uint8_t(kSetAscii) : uint8_t(kSetIbm3161));
        if (set == 1) {
            a.in.charsets.grIndex = 1;
            a.in.charsets.gr = a.in.charsets.g[1];
        }
    });
}

constexpr void PageActions(ActionTable& t) {
    On(t, Token::SELECT_PAGE, [](const Action& a) {
        const int page = a.m.given ? a.p1 : PageOfRow(a.in, a.m);
        if (page != kOmitted) SwitchPage(a.in, page);
    });
    On(t, Token::PAGE_NEXT, [](const Action& a) { SwitchPage(a.in, (a.s.currentPage + 1) % kPageCount); });
    On(t, Token::PAGE_PREVIOUS, [](const Action& a) {
        SwitchPage(a.in, (a.s.currentPage + kPageCount - 1) % kPageCount);
    });
    On(t, Token::PAGE_AND_CURSOR, [](const Action& a) {
        const int page = a.p1 - 17;
        if (page < 0 || page >= kPageCount) return;
        SwitchPage(a.in, page);
        GotoRowCol(a.s, std::max(a.m.params[1], 1), std::max(a.m.params[2], 1));
    });
}

// Reads of the cursor and the screen.
constexpr void ReadActions(ActionTable& t) {
    On(t, Token::CURSOR_READ, [](const Action& a) {
        a.in.reply += std::string{Binary(a.t.cursorRow), Binary(CursorColumn(a.s)), '\r'};
    });
    On(t, Token::CURSOR_READ_NO_CR, [](const Action& a) {
        a.in.reply += std::string{Binary(a.t.cursorRow), Binary(CursorColumn(a.s))};
    });
    On(t, Token::CURSOR_READ_PAGE, [](const Action& a) {
        a.in.reply += std::string{char('0' + a.s.currentPage), Binary(a.t.cursorRow), Binary(CursorColumn(a.s)), '\r'};
    });
    On(t, Token::CURSOR_READ_DECIMAL, [](const Action& a) {
        a.in.reply += TwoDigits(a.t.cursorRow, 2) + "R" + TwoDigits(CursorColumn(a.s), 3) + "C";
    });
    On(t, Token::HOST_READY_REPORT, [](const Action& a) { a.in.reply += a.in.hostReady ? "B" : "F"; });
    On(t, Token::REPLY_ESC, [](const Action& a) { a.in.reply += ESC; });
    On(t, Token::SEND_LINE, [](const Action& a) { SendLine(a.in, false); });
    On(t, Token::SEND_LINE_MARKED, [](const Action& a) { SendLine(a.in, true); });
    On(t, Token::SEND_CHAR, [](const Action& a) {
        a.in.reply += HostByte(CellAt(a.s, a.t.cursorRow, CursorColumn(a.s)).ch);
    });
}

constexpr void RectangleActions(ActionTable& t) {
    On(t, Token::RECT_FILL_TO, [](const Action& a) {
        FillTo(a.in, a.p1, a.m.params[1], Cell{a.in.family.rectChar, CurrentFill(a.s)}, false);
    });
    On(t, Token::RECT_FILL_SIZE, [](const Action& a) {
        FillSize(a.in, a.p1, a.m.params[1], Cell{a.in.family.rectChar, CurrentFill(a.s)}, false);
    });
    On(t, Token::RECT_FILL_CHAR, [](const Action& a) {
        a.in.family.rectChar = Cp437(uint8_t(std::clamp(a.m.params[2] + 31, 0, 255)));
        FillTo(a.in, a.p1, a.m.params[1], Cell{a.in.family.rectChar, a.t.colourTable[0]}, false);
    });
    On(t, Token::RECT_FILL_TO_PROTECTED, [](const Action& a) {
        FillTo(a.in, a.p1, a.m.params[1], Cell{a.in.family.rectChar, CurrentFill(a.s)}, true);
    });
    On(t, Token::RECT_FILL_SIZE_PROTECTED, [](const Action& a) {
        FillSize(a.in, a.p1, a.m.params[1], Cell{a.in.family.rectChar, CurrentFill(a.s)}, true);
    });
}

// The status line, labels, title and answerback.
constexpr void StatusActions(ActionTable& t) {
    On(t, Token::HOST_STATUS_TEXT, [](const Action& a) { SetHostStatus(a.in, "", a.text); });
    On(t, Token::HOST_STATUS_TEXT_BLANK, [](const Action& a) { SetHostStatus(a.in, " ", a.text); });
    On(t, Token::HOST_STATUS_ON, [](const Action& a) { a.in.family.hostStatusOn = true; });
    On(t, Token::HOST_STATUS_OFF, [](const Action& a) {
        a.in.family.hostStatusOn = false;
        a.in.family.statusText = kDefaultStatusText16;
    });
    On(t, Token::CLEAR_STATUS_RESET, [](const Action& a) {
        ClearFamilyScreen(a.in);
        a.in.family.hostStatusOn = false;
        a.in.family.statusText = kDefaultStatusText16;
        a.in.hostReady = true;
    });
    On(t, Token::KEY_OR_LABEL, [](const Action& a) {
        a.in.keySelector = uint8_t(a.p1);
        a.in.continuation = Continuation::KeyOrLabel;
    });
    On(t, Token::LABEL_LINE, [](const Action& a) { WriteLabel(a.in, a.p1, a.text); });
    On(t, Token::SET_TITLE, [](const Action& a) { a.in.title = Latin1Text(a.text, 100); });
    On(t, Token::ANSWERBACK_FLAGS, [](const Action& a) { SendAnswerback(a.in); });
    On(t, Token::ANSWERBACK_SET, [](const Action& a) {
        a.in.config.answerback.assign(a.text.begin(), a.text.begin() + std::min<size_t>(a.text.size(), 30));
    });
    On(t, Token::ANSWERBACK_CONCEAL, [](const Action& a) { a.in.family.answerbackConcealed = true; });
    On(t, Token::ANSWERBACK_REVEAL, [](const Action& a) { a.in.family.answerbackConcealed = false; });
    On(t, Token::ANSWERBACK_ENABLE, [](const Action& a) { a.in.family.answerbackEnabled = true; });
    On(t, Token::ANSWERBACK_DISABLE, [](const Action& a) { a.in.family.answerbackEnabled = false; });
    On(t, Token::CHAR_DEFINITION_START, [](const Action& a) { a.in.continuation = Continuation::CharDefinition; });
}

constexpr ActionTable FamilyTable() {
    ActionTable t{};
    WrappingCursorActions(t);
    CursorActions(t);
    LineAndTabActions(t);
    EraseActions(t);
    LineAndCharActions(t);
    ProtectModeActions(t);
    ModeActions(t);
    AttributeActions(t);
    CharsetActions(t);
    PageActions(t);
    ReadActions(t);
    RectangleActions(t);
    StatusActions(t);
    return t;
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

constinit const ActionTable kFamilyActions = FamilyTable();

}  // namespace detail

}  // namespace qw::engine
