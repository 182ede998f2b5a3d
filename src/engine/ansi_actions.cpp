// The dispatcher: the actions of the tokens of the ANSI family, and the
// hand-off of the tokens whose work belongs elsewhere.
#include <algorithm>
#include <cstdio>
#include <string>

#include "charset/charset_state.h"
#include "charset/designations.h"
#include "charset/host_decoding.h"
#include "engine/ansi_sgr.h"
#include "engine/charsets.h"
#include "engine/host_charset.h"
#include "engine/interpreter.h"
#include "engine/interpreter_internal.h"
#include "engine/tokens.h"
#include "quillwin/version.h"
#include "text/hex.h"
#include "text/supplementary.h"

namespace qw::engine {

using namespace detail;

namespace {

constexpr char ESC = 27;

int Param(const ScanMatch& m, int i, int def) {
    const int v = m.params[i];
    return v == kOmitted ? def : v;
}
// A count where 0 and an omitted value mean 1.
int Count(const ScanMatch& m, int i = 0) {
    const int v = m.params[i];
    return v <= 0 ? 1 : v;
}

int CursorColumn(const Screen& s) { return std::min(s.term.cursorCol, s.buf.lineLength); }

bool VtLike(const Interpreter& in) {
    return in.emulationFamily == kEmulationVt || in.emulationFamily == kEmulationNative;
}

void AddReply(Interpreter& in, std::string_view piece) { in.reply += ReplyPiece(in, piece); }

std::string Num(int v) { return std::to_string(v); }

// Row addressing of CUP, HVP and VPA: relative to the top margin in origin
// mode, limited to the bottom margin.
void GotoAddressed(Screen& s, int row, int col) {
    const TerminalState& t = s.term;
    row = std::max(row, 1);
    col = std::clamp(col, 1, s.buf.lineLength);
    if (t.originMode) {
        row = std::min(t.topMargin + row - 1, t.bottomMargin);
        col = std::min(LeftEdge(s) + col - 1, RightEdge(s));
    }
    GotoRowCol(s, std::min(row, s.buf.rows), col);
}

void CursorUp(Screen& s, int n) {
    const TerminalState& t = s.term;
    const int stop = t.cursorRow >= t.topMargin ? t.topMargin : 1;
    GotoRowCol(s, std::max(t.cursorRow - n, stop), CursorColumn(s));
}

void CursorDown(Screen& s, int n) {
    const TerminalState& t = s.term;
    const int stop = t.cursorRow <= t.bottomMargin ? t.bottomMargin : s.buf.rows;
    GotoRowCol(s, std::min(t.cursorRow + std::min(n, s.buf.rows), stop), CursorColumn(s));
}

void NextLine(Interpreter& in, int n) {
    Screen& s = *in.screen;
    n = std::min(n, s.buf.rows);
    // Between side margins the line feed looks at the column the cursor
    // had: it scrolls only from between them.
    if (MarginsCutLines(s)) {
        for (int k = 0; k < n; ++k) {
            LineFeed(s);
            CarriageReturn(s);
        }
        return;
    }
    for (int k = 0; k < n; ++k) {
        for (char c : in.config.lineEnd) {
            if (c == '\r') CarriageReturn(s);
            else if (c == '\n') LineFeed(s);
        }
    }
}

// The text from column `from` to the right margin on the rows of the
// scrolling region, right by n columns (left when n < 0).
void ShiftRegionColumns(Screen& s, int from, int n) {
    for (int r = s.term.topMargin; r <= s.term.bottomMargin; ++r) {
        if (n > 0) ShiftRight(s, r, from, RightEdge(s), n);
        else ShiftLeft(s, r, from, RightEdge(s), -n);
    }
}

void HomeToMargins(Screen& s) {
    const bool origin = s.term.originMode;
    GotoRowCol(s, origin ? s.term.topMargin : 1, origin ? LeftEdge(s) : 1);
}

void FullMargins(Screen& s) {
    s.term.topMargin = 1;
    s.term.bottomMargin = s.buf.rows;
    s.term.leftMargin = 1;
    s.term.rightMargin = s.buf.lineLength;
}

// A rectangle from host parameters: 0 or omitted bounds are the last row or
// column; clipped to the screen, and in origin mode relative to the margins
// and kept inside them. False when it is empty.
bool HostRect(const Screen& s, int top, int left, int bottom, int right, Rect& r) {
    int firstRow = 1, lastRow = s.buf.rows, firstCol = 1, lastCol = s.buf.lineLength;
    if (s.term.originMode) {
        firstRow = s.term.topMargin;
        lastRow = s.term.bottomMargin;
        firstCol = LeftEdge(s);
        lastCol = RightEdge(s);
    }
    auto bound = [](int v, int first, int last) { return v <= 0 ? last : std::min(first + v - 1, last); };
    r.top = firstRow + std::max(top, 1) - 1;
    r.left = firstCol + std::max(left, 1) - 1;
    r.bottom = bound(bottom, firstRow, lastRow);
    r.right = bound(right, firstCol, lastCol);
    return r.top <= r.bottom && r.left <= r.right && r.top <= lastRow && r.left <= lastCol;
}

// What DECFRA and DECERA leave counts as written (as xterm counts it); an
// erase inside the margins leaves erased cells.
void EraseRect(Screen& s, const Rect& r, uint16_t ch, uint8_t flags = 0) {
    FillRect(s, r, Cell{ch, s.term.colourTable[0]}, flags);
}

void EraseInMargins(Screen& s, int kind) {
    const TerminalState& t = s.term;
    const int row = t.cursorRow, col = CursorColumn(s);
    auto erase = [&](int top, int left, int bottom, int right) {
        if (top <= bottom && left <= right) EraseRect(s, Rect{top, left, bottom, right}, 32);
    };
    if (kind == 0) {
        erase(row, std::max(col, t.leftMargin), row, t.rightMargin);
        erase(row + 1, t.leftMargin, t.bottomMargin, t.rightMargin);
    } else if (kind == 1) {
        erase(t.topMargin, t.leftMargin, row - 1, t.rightMargin);
        erase(row, t.leftMargin, row, std::min(col, t.rightMargin));
    } else if (kind == 2) {
        erase(t.topMargin, t.leftMargin, t.bottomMargin, t.rightMargin);
    }
}

void SetColumns(Interpreter& in, int columns) {
    Screen& s = *in.screen;
    const bool changes = s.buf.columns != columns;
    if (changes) SetScreenSize(s, columns == 132 ? "132" : "80");
    FullMargins(s);
    // The descriptor's rule, until a host of the Wyse family sets another.
    const int rule = in.family.widthClearRule;
    if (rule == 0 || (rule == 2 && changes)) ClearScreen(s);
    else HomeToMargins(s);
}

void SetOrigin(Screen& s, bool on) {
    s.term.originMode = on;
    HomeToMargins(s);
}

void SetAutowrap(Interpreter& in, bool on) {
    in.screen->term.wrapMode = !on ? WrapMode::NoWrap : VtLike(in) ? WrapMode::WrapCrLf : WrapMode::Wrap;
}

// What the VT420 added: the reports that conformance tools and full-screen
// programs read a terminal back with, and the left and right margins; the
// earlier types have neither.
bool HasVt420Reports(const Interpreter& in) { return in.type && in.type->name == "VT420"; }

// Smooth scroll, print form feed, print extent, national characters and the
// numeric keypad: modes of the VT420 that the program keeps without acting
// on them.
constexpr int kKeptPrivateModes[] = {4, 18, 19, 42, 66};

int KeptModeBit(int mode) {
    for (int k = 0; k < int(std::size(kKeptPrivateModes)); ++k)
        if (kKeptPrivateModes[k] == mode) return 1 << k;
    return 0;
}

void SaveCursor(Interpreter& in);
void RestoreCursor(Interpreter& in);

// The alternate screen as xterm has it. 47 only switches; 1047 also blanks
// the alternate screen on leaving it; 1049 saves the cursor as DECSC and
// blanks the alternate screen on entering it, and restores the cursor on
// leaving it (also when it was not shown).
void AlternateScreenMode(Interpreter& in, int mode, bool set) {
    if (in.emulationFamily == kEmulationOther) return;
    if (mode == 1049 && set) SaveCursor(in);
    SwitchScreen(in, set, mode == 1049 ? set : mode == 1047 && !set);
    if (mode == 1049 && !set) RestoreCursor(in);
}

void PrivateMode(Interpreter& in, int mode, bool set) {
    Screen& s = *in.screen;
    switch (mode) {
    case 1: in.cursorKeysApplication = set; break;
    case 3: SetColumns(in, set ? 132 : 80); break;
    case 5:
        if (in.emulationFamily == kEmulationVt) in.reverseScreen = set;
        break;
    case 6: SetOrigin(s, set); break;
    case 7: SetAutowrap(in, set); break;
    case 25: s.term.cursorVisible = set; break;
    case 45:
        if (HasVt420Reports(in)) in.reverseWrap = set;
        break;
    case 67: in.backspaceSendsBs = set; break;
    case 69:
        // The VT420's left and right margins; turned off they are the whole line again.
        if (!HasVt420Reports(in)) break;
        s.term.leftRightMargins = set;
        s.term.marginWrapPending = false;
        if (!set) {
            s.term.leftMargin = 1;
            s.term.rightMargin = s.buf.lineLength;
        }
        break;
    case 1000: in.mouse.SetButtonEvents(set); break;
    case 1048:
        // Saving and restoring the cursor as a mode, as xterm has it.
        if (!HasVt420Reports(in)) break;
        if (set) SaveCursor(in);
        else RestoreCursor(in);
        break;
    case 47:
    case 1047:
    case 1049: AlternateScreenMode(in, mode, set); break;
    case 2004: in.bracketedPaste = set; break;
    default:
        if (const int bit = KeptModeBit(mode); bit && HasVt420Reports(in))
            in.keptModes = uint8_t(set ? in.keptModes | bit : in.keptModes & ~bit);
        break;
    }
}

// DECRQM's answer for a private mode: 1 set, 2 reset, 4 permanently reset,
// 0 a mode the terminal does not have.
int PrivateModeState(const Interpreter& in, int mode) {
    const Screen& s = *in.screen;
    auto state = [](bool on) { return on ? 1 : 2; };
    switch (mode) {
    case 1: return state(in.cursorKeysApplication);
    case 3: return state(s.buf.columns == 132);
    case 5: return state(in.reverseScreen);
    case 6: return state(s.term.originMode);
    case 7: return state(s.term.wrapMode != WrapMode::NoWrap);
    case 25: return state(s.term.cursorVisible);
    case 38: return state(s.graphicsShown);
    case 45: return HasVt420Reports(in) ? state(in.reverseWrap) : 0;
    case 67: return state(in.backspaceSendsBs);
    case 69: return HasVt420Reports(in) ? state(s.term.leftRightMargins) : 0;
    case 1000: return state(in.mouse.mode() == MouseReporting::kButtonEvents);
    case 47:
    case 1047:
    case 1049: return state(s.alternateShown);
    case 2004: return state(in.bracketedPaste);
    case 60: return HasVt420Reports(in) ? 4 : 0;  // horizontal cursor coupling
    default:
        if (const int bit = KeptModeBit(mode); bit && HasVt420Reports(in)) return state(in.keptModes & bit);
        return 0;
    }
}

// DA2: the model (0 VT100, 1 VT220, 24 VT320, 41 VT420), the program's
// version as the firmware version (12.6 is 126), no cartridge.
std::string SecondaryAttributes(const Interpreter& in) {
    const std::string_view name = in.type->name;
    const char* model = name == "VT420" ? "41" : name == "VT320" ? "24" : name == "VT220" ? "1" : "0";
    int major = 0, minor = 0;
    const char* v = kVersion;
    for (; *v >= '0' && *v <= '9'; ++v) major = major * 10 + (*v - '0');
    if (*v == '.') ++v;
    for (; *v >= '0' && *v <= '9'; ++v) minor = minor * 10 + (*v - '0');
    return std::string("\x1b[>") + model + ";" + Num(major * 10 + minor) + ";0c";
}

// DECRQM's answer for an ANSI mode.
int AnsiModeState(const Interpreter& in, int mode) {
    auto state = [](bool on) { return on ? 1 : 2; };
    switch (mode) {
    case 2: return state(!in.hostReady);
    case 4: return state(in.screen->term.insertMode);
    case 12: return state(in.fullDuplex);
    case 20: return state(in.config.autoLineFeed);
    // The standard's modes a VT420 has fixed: permanently reset.
    case 1: case 5: case 7: case 10: case 11: case 13: case 14: case 15: case 16: case 17: case 18: case 19:
        return HasVt420Reports(in) ? 4 : 0;
    default: return 0;
    }
}

// DECRQCRA: the checksum of a rectangle (as the rectangle operations take
// it), as xterm computes it: the sum over the cells, negated, in 16 bits.
// A cell counts the low byte of its character's code point (beyond U+FFFF
// too) and the renditions it was written in (underline 0x10, reverse 0x20,
// blink 0x40, bold 0x80); an invisible one (SGR 8 leaves the colours
// alike) counts as a blank. An erased cell adds nothing, except that a
// rectangle starting with one counts one blank for it. An empty rectangle
// is 0.
void RectChecksum(Interpreter& in, const ScanMatch& m) {
    // A request without a single parameter is not answered (as xterm).
    if (!HasVt420Reports(in) || m.intermediate != '*' || (m.given <= 1 && m.params[0] == kOmitted)) return;
    const Screen& s = *in.screen;
    uint32_t total = 0;
    if (Rect r; HostRect(s, Param(m, 2, 1), Param(m, 3, 1), Param(m, 4, 0), Param(m, 5, 0), r)) {
        for (int row = r.top; row <= r.bottom; ++row)
            for (int c = r.left; c <= r.right; ++c) {
                const Cell cell = CellAt(s, row, c);
                const uint8_t flags = FlagsAt(s, row, c);
                if (cell.ch == 32 && !(flags & kWrittenFlag)) {
                    if (row == r.top && c == r.left) total += 32;
                    continue;
                }
                const int i = (flags & kRenditionFlags) >> kRenditionShift;
                const int renditions = (i & 8 ? 0x10 : 0) | (i & 4 ? 0x20 : 0) | (i & 2 ? 0x40 : 0) | (i & 1 ? 0x80 : 0);
                const bool invisible = (cell.attr & 0xFF) == 0;
                total += uint32_t((invisible ? 32 : text::UnitCodePoint(cell.ch) & 0xFF) + renditions);
            }
    }
    const uint16_t sum = uint16_t(0x10000 - (total & 0xFFFF));
    std::string hex;
    text::AppendHexByte(hex, uint8_t(sum >> 8));
    text::AppendHexByte(hex, uint8_t(sum));
    AddReply(in, "\x1bP" + Num(Param(m, 0, 0)) + "!~" + hex);
    AddReply(in, "\x1b\\");
}

// The window operations a terminal without a window of its own can
// answer: its state and the size of its text area in characters.
void WindowOperation(Interpreter& in, const ScanMatch& m) {
    if (!HasVt420Reports(in)) return;
    const ScreenBuffer& b = in.screen->buf;
    switch (m.params[0]) {
    case 11: AddReply(in, "\x1b[1t"); break;
    case 18: AddReply(in, "\x1b[8;" + Num(b.rows) + ";" + Num(b.columns) + "t"); break;
    case 19: AddReply(in, "\x1b[9;" + Num(b.rows) + ";" + Num(b.columns) + "t"); break;
    default: break;
    }
}

void AnsiMode(Interpreter& in, int mode, bool set) {
    switch (mode) {
    case 2: in.hostReady = !set; break;
    case 4: in.screen->term.insertMode = set; break;
    case 12: in.fullDuplex = set; break;
    case 20: in.config.autoLineFeed = set; break;
    default: break;
    }
}

// DECSTBM: omitted or 0 values mean the whole screen; the cursor goes home.
void SetScrollMargins(Screen& s, const ScanMatch& m) {
    int top = Param(m, 0, 0), bottom = Param(m, 1, 0);
    if (top <= 0) top = 1;
    if (bottom <= 0 || bottom > s.buf.rows) bottom = s.buf.rows;
    if (top >= bottom) return;
    s.term.topMargin = top;
    s.term.bottomMargin = bottom;
    HomeToMargins(s);
}

void InvokeGl(Interpreter& in, int set) {
    CharsetState& cs = in.charsets;
    cs.glIndex = uint8_t(set & 3);
    cs.gl = cs.g[cs.glIndex];
    cs.glNational = cs.national[cs.glIndex];
}

// DECSLRM: omitted or 0 values are the line's ends; the cursor goes home.
void SetSideMargins(Screen& s, const ScanMatch& m) {
    const int cols = s.buf.lineLength;
    int left = Param(m, 0, 0), right = Param(m, 1, 0);
    if (left <= 0) left = 1;
    if (right <= 0 || right > cols) right = cols;
    if (left >= right) return;
    s.term.leftMargin = left;
    s.term.rightMargin = right;
    GotoRowCol(s, s.term.originMode ? s.term.topMargin : 1, s.term.originMode ? left : 1);
}

bool ReverseWraps(const Interpreter& in) {
    return in.reverseWrap && in.screen->term.wrapMode != WrapMode::NoWrap;
}

// n steps left with reverse wraparound, as xterm takes them: from the left
// edge to the right edge of the row above, from the top of the scrolling
// region to its bottom row; from a pending wrap the first step only ends it.
void ReverseWrapLeft(Screen& s, int n) {
    TerminalState& t = s.term;
    int row = t.cursorRow, col = std::min(t.cursorCol, s.buf.lineLength);
    if (t.cursorCol > s.buf.lineLength || t.marginWrapPending) {
        t.marginWrapPending = false;
        --n;
    }
    int left = col >= LeftEdge(s) ? LeftEdge(s) : 1;
    // Whole lines at a time: a count may be far larger than the screen.
    for (; n > 0; --n) {
        if (col - left >= n) {
            col -= n;
            break;
        }
        n -= col - left;
        row = row == t.topMargin ? t.bottomMargin : row > 1 ? row - 1 : s.buf.rows;
        col = RightEdge(s);
        left = LeftEdge(s);
    }
    GotoRowCol(s, row, col);
}

void SaveCursor(Interpreter& in) {
    const TerminalState& t = in.screen->term;
    in.saved = SavedCursor{true,           t.cursorRow, t.cursorCol,  t.attributeIndex, t.explicitColour,
                           t.renditions,   t.extendedColours, in.charsets, t.wrapMode,  t.originMode,
                           t.writeProtection};
}

void RestoreCursor(Interpreter& in) {
    Screen& s = *in.screen;
    TerminalState& t = s.term;
    if (!in.saved.valid) {
        // Nothing saved: a VT220 homes the cursor, resets origin mode and
        // the renditions, and maps ASCII into GL.
        t.originMode = false;
        t.attributeIndex = 0;
        t.renditions = t.extendedColours = 0;
        CharsetState& cs = in.charsets;
        cs.g[0] = kSetAscii;
        cs.national[0] = kNrcNone;
        InvokeGl(in, 0);
        GotoRowCol(s, 1, 1);
        return;
    }
    t.attributeIndex = in.saved.attributeIndex;
    t.explicitColour = in.saved.explicitColour;
    t.renditions = in.saved.renditions;
    t.extendedColours = in.saved.extendedColours;
    in.charsets = in.saved.charsets;
    t.wrapMode = in.saved.wrapMode;
    t.originMode = in.saved.originMode;
    t.writeProtection = in.saved.writeProtection;
    const int row = std::clamp(in.saved.row, 1, s.buf.rows);
    GotoRowCol(s, row, std::clamp(in.saved.col, 1, s.buf.lineLength));
    // A wrap that was pending stays pending.
    if (in.saved.col > s.buf.lineLength) t.cursorCol = s.buf.lineLength + 1;
}

// Character-set designation: the set's code from its designator.
void Designate(Interpreter& in, int set, bool ninetySix, std::string_view designator) {
    CharsetState& cs = in.charsets;
    set &= 3;
    uint8_t code = kSetAscii, national = kNrcNone;
    const char fin = designator.empty() ? 'B' : designator.back();
    charset::DesignatedSet hit;
    if (in.hostCharsets && !designator.empty() && designator != "%5") {
        // The designation table: "!" designators as they stand, multi-byte
        // sets by "$" and the final, 96-character sets by "-" and the final,
        // 94-character sets by the final alone.
        std::string key(designator);
        if (designator[0] != '!' && designator[0] != '$') key = ninetySix ? std::string("-") + fin : std::string(1, fin);
        hit = charset::LookUpDesignation(*in.hostCharsets, key);
    }
    if (!in.softSetDesignator.empty() && designator == in.softSetDesignator) {
        code = kSetUserSupplemental;
    } else if (designator == "%5") {
        code = kSetDecSupplemental;
    } else if (hit.kind != charset::DesignatedSet::Kind::None) {
        // A set of the character-set layer: shown as set 14.
        code = kSetMultiByte;
        if (hit.kind == charset::DesignatedSet::Kind::Table) {
            in.hostCharsets->config.screenTableName = hit.tableName;
            in.hostCharset = charset::kOtherCrt;
        } else {
            in.hostCharset = charset::CharsetId(hit.codePage);
        }
        in.hostCharsetPending.clear();
    } else if (designator.size() == 1) {
        if (ninetySix) {
            // The 96-character sets the program knows without a table.
            code = fin == 'A' ? kSetLatin1 : kSetAscii;
        } else {
            switch (fin) {
            case '0': code = kSetDecGraphics; break;
            case '<': code = in.type->name.substr(0, 2) == "VT" ? kSetDecSupplemental : kSetLatin1; break;
            case '>': code = kSetDecTechnical; break;
            case '?': code = kSetOemHigh; break;
            case 'A': national = kNrcUk; break;
            case '5': case 'C': national = kNrcFinnish; break;
            case 'R': national = kNrcFrench; break;
            case '9': national = kNrcFrenchCanadian; break;
            case 'K': national = kNrcGerman; break;
            case 'Y': national = kNrcItalian; break;
            case '7': case 'H': national = kNrcSwedish; break;
            case 'Z': national = kNrcSpanish; break;
            case '6': case 'E': national = kNrcNorwegianDanish; break;
            case '=': national = kNrcSwiss; break;
            case 'z': national = kNrcZ; break;
            default: break;
            }
        }
    }
    cs.g[set] = code;
    cs.national[set] = national;
    if (cs.glIndex == set) {
        cs.gl = code;
        cs.glNational = national;
    }
    if (cs.grIndex == set) cs.gr = code;
}

void InvokeGr(Interpreter& in, int set) {
    CharsetState& cs = in.charsets;
    cs.grIndex = uint8_t(set & 3);
    cs.gr = cs.g[cs.grIndex];
}

void WriteUnit(Interpreter& in, uint16_t unit) {
    const char16_t u = char16_t(unit);
    WriteUnits(*in.screen, std::u16string_view(&u, 1));
}

void Identify(Interpreter& in) {
    // Every type of the family answers with the descriptor's identification,
    // once, VT420 included.
    AddReply(in, in.descriptor->identification);
}

// The VT420's settings that DECRQSS reads back, beyond those every VT type
// answers: empty for a request it does not know.
std::string Vt420StatusString(const Interpreter& in, std::string_view req) {
    const TerminalState& t = in.screen->term;
    if (req == "\"q") return std::string(t.writeProtection == 2 ? "1" : "0") + "\"q";
    if (req == "*x") return std::string(in.rectangleExtent ? "2" : "0") + "*x";
    if (req == "$}") return "0$}";  // the host writes to the main display
    if (req == "$~") return Num(in.statusKind) + "$~";
    if (req == "m") {
        std::string sgr = "0";
        const int idx = t.attributeIndex >= 0 && t.attributeIndex < 16 ? t.attributeIndex : 0;
        if (idx & 1) sgr += ";1";
        if (idx & 8) sgr += ";4";
        if (idx & 2) sgr += ";5";
        if (idx & 4) sgr += ";7";
        return sgr + "m";
    }
    return {};
}

void StatusStringRequest(Interpreter& in, std::span<const uint8_t> text) {
    const std::string req(text.begin(), text.end());
    const Screen& s = *in.screen;
    std::string body;
    if (req == "\"p") body = "64;1\"p";
    else if (req == "*|") body = Num(s.buf.rows) + "*|";
    else if (req == "r") body = Num(s.term.topMargin) + ";" + Num(s.term.bottomMargin) + "r";
    else if (req == "s" && HasVt420Reports(in)) body = Num(LeftEdge(s)) + ";" + Num(RightEdge(s)) + "s";
    else if (HasVt420Reports(in)) body = Vt420StatusString(in, req);
    if (body.empty()) {
        AddReply(in, "\x1bP0$r");
    } else {
        AddReply(in, "\x1bP1$r" + body);
    }
    AddReply(in, "\x1b\\");
}

// The cursor as its reports give it, "row;column": in origin mode from the
// margins; a pending wrap is on the last column.
std::string ReportedPosition(const Screen& s) {
    const TerminalState& t = s.term;
    const int row = t.originMode ? t.cursorRow - t.topMargin + 1 : t.cursorRow;
    const int col = t.originMode ? CursorColumn(s) - LeftEdge(s) + 1 : CursorColumn(s);
    return Num(row) + ";" + Num(col);
}

// The VT420's status reports (ESC [ ? Ps n) beyond the printer's: the
// extended cursor report with its page, unlocked user keys, the keyboard,
// no macro space, no locator, data integrity and sessions as a
// single-session terminal has them. The earlier types ignore them.
void PrivateStatusReport(Interpreter& in, const ScanMatch& m) {
    if (!HasVt420Reports(in)) return;
    switch (m.params[0]) {
    case 6: AddReply(in, "\x1b[?" + ReportedPosition(*in.screen) + ";1R"); break;
    case 25: AddReply(in, "\x1b[?20n"); break;
    case 26: AddReply(in, "\x1b[?27;1;0;0n"); break;
    case 55: AddReply(in, "\x1b[?50n"); break;
    case 56: AddReply(in, "\x1b[?57;0n"); break;
    case 62: AddReply(in, "\x1b[0*{"); break;
    case 63:
        AddReply(in, "\x1bP" + Num(m.params[1]) + "!~0000");
        AddReply(in, "\x1b\\");
        break;
    case 75: AddReply(in, "\x1b[?70n"); break;
    case 85: AddReply(in, "\x1b[?83n"); break;
    default: break;
    }
}

void ReportColours(Interpreter& in, int which) {
    const uint8_t pair = which == 1 ? in.colours.reversePair : in.colours.normalPair;
    AddReply(in, Num(pair & 15) + " " + Num((pair >> 4) & 15) + "\r");
}

void ReportMargins(Interpreter& in, int which) {
    const TerminalState& t = in.screen->term;
    std::string line;
    switch (which) {
    case 0: line = Num(t.topMargin) + ";" + Num(t.bottomMargin) + ";" + Num(t.leftMargin) + ";" + Num(t.rightMargin); break;
    case 1: line = Num(t.topMargin); break;
    case 2: line = Num(t.bottomMargin); break;
    case 3: line = Num(t.leftMargin); break;
    case 4: line = Num(t.rightMargin); break;
    default: return;
    }
    AddReply(in, line + "\r");
}

void LinuxPaletteSet(Interpreter& in, const ScanMatch& m) {
    int v[7];
    for (int k = 0; k < 7; ++k)
        if ((v[k] = text::HexDigitValue(uint8_t(m.params[k]))) < 0) return;
    in.palette[v[0]] = uint32_t(v[1] << 20 | v[2] << 16 | v[3] << 12 | v[4] << 8 | v[5] << 4 | v[6]);
    in.paletteChanged |= uint16_t(1 << v[0]);
}

void CopyRect(Interpreter& in, const ScanMatch& m) {
    Screen& s = *in.screen;
    Rect src;
    if (!HostRect(s, Param(m, 0, 1), Param(m, 1, 1), Param(m, 2, 0), Param(m, 3, 0), src)) return;
    auto page = [&](int p) { return p <= 0 ? 0 : p - 1; };
    const int srcPage = page(Param(m, 4, 1)), dstPage = page(Param(m, 7, 1));
    if (srcPage >= kPageCount || dstPage >= kPageCount) return;
    auto buffer = [&](int p) -> ScreenBuffer* {
        if (p == s.currentPage) return &s.buf;
        return s.pages[p].inUse ? &s.pages[p].buffer : nullptr;
    };
    ScreenBuffer* from = buffer(srcPage);
    ScreenBuffer* to = buffer(dstPage);
    if (!from || !to) return;
    int dTop = std::max(Param(m, 5, 1), 1), dLeft = std::max(Param(m, 6, 1), 1);
    if (s.term.originMode) {
        dTop += s.term.topMargin - 1;
        dLeft += LeftEdge(s) - 1;
    }
    const int h = src.bottom - src.top + 1, w = src.right - src.left + 1;
    std::vector<Cell> tmp(size_t(h) * size_t(w));
    std::vector<uint16_t> tmpColours(tmp.size());
    std::vector<uint8_t> tmpFlags(tmp.size());
    for (int r = 0; r < h; ++r) {
        const size_t line = size_t(RingLine(*from, src.top + r)) * size_t(from->lineLength) + size_t(src.left - 1);
        std::copy_n(from->cells.begin() + ptrdiff_t(line), w, tmp.begin() + ptrdiff_t(r) * w);
        std::copy_n(from->colours.begin() + ptrdiff_t(line), w, tmpColours.begin() + ptrdiff_t(r) * w);
        std::copy_n(from->flags.begin() + ptrdiff_t(line), w, tmpFlags.begin() + ptrdiff_t(r) * w);
    }
    const int rows = std::min(h, to->rows - dTop + 1), cols = std::min(w, to->lineLength - dLeft + 1);
    for (int r = 0; r < rows; ++r) {
        const size_t base = size_t(RingLine(*to, dTop + r)) * size_t(to->lineLength) + size_t(dLeft - 1);
        std::copy_n(tmp.begin() + ptrdiff_t(r) * w, cols, to->cells.begin() + ptrdiff_t(base));
        std::copy_n(tmpColours.begin() + ptrdiff_t(r) * w, cols, to->colours.begin() + ptrdiff_t(base));
        to->colouredLines[size_t(RingLine(*to, dTop + r))] = 1;
        // The copy keeps the renditions the text was written in, not its
        // protection; what it copies counts as written, erased cells too
        // (as xterm counts them).
        for (int c = 0; c < cols; ++c)
            to->flags[base + size_t(c)] =
                uint8_t((tmpFlags[size_t(r) * size_t(w) + size_t(c)] & kRenditionFlags) | kWrittenFlag);
    }
    if (to == &s.buf) Repaint(s);
}

void HandOff(Interpreter& in, Token t, const ScanMatch& m, std::span<const uint8_t> text) {
    in.handedOff = true;
    if (in.host) in.host->HostToken(in, t, m, text);
}

void Bell(Interpreter& in) {
    in.echoSuppression = 0;
    ++in.bells;
    if (in.config.bell != 0 && in.host) in.host->Bell(in, in.config.bell);
}

void CarriageReturnToken(Interpreter& in) {
    CarriageReturn(*in.screen);
    if (in.config.autoLineFeed) LineFeed(*in.screen);
    if (in.config.crHandshake) in.hostReady = true;
}

void FullReset(Interpreter& in) {
    // The SCO family's reset.
    Screen& s = *in.screen;
    SwitchScreen(in, false, true);
    FullMargins(s);
    in.colours.bold = in.colours.blink = in.colours.reverse = false;
    in.colours.dim = in.colours.underline = false;
    in.colours.current = in.colours.normalPair;
    in.colours.extendedColours = 0;
    s.term.attributeIndex = kExplicitColour;
    s.term.explicitColour = in.colours.normalPair;
    s.term.renditions = s.term.extendedColours = 0;
    ClearScreen(s);
    DefaultTabStops(s.term.tabs, s.buf.lineLength);
}

// OSC 0 and 2 name the window: the title keeps its first kMaxOscTitle
// characters, read in the host's multi-byte set (UTF-8) when GR shows it.
void OscTitle(Interpreter& in, std::string_view text) {
    const std::size_t semi = text.find(';');
    const std::string_view number = text.substr(0, semi);
    if (semi == std::string_view::npos || (number != "0" && number != "2")) return;
    const std::string_view body = text.substr(semi + 1);
    std::u16string title;
    if (in.hostCharsets && in.charsets.gr == kSetMultiByte)
        title = charset::DecodeHostText(*in.hostCharsets, body, in.hostCharset);
    else
        for (unsigned char c : body) title += char16_t(c);
    if (title.size() > kMaxOscTitle) {
        title.resize(kMaxOscTitle);
        // No half of a surrogate pair is left at the end.
        if (title.back() >= 0xD800 && title.back() <= 0xDBFF) title.pop_back();
    }
    in.title = std::move(title);
}

// ESC ] and the first digit of the command's number start an operating
// system command, whose text the interpreter collects up to its end; then
// the whole text, number and all, is performed.
void OscString(Interpreter& in, const ScanMatch& m, std::span<const uint8_t> text, Continuation finished) {
    if (finished != Continuation::OscString) {
        const auto& rows = in.descriptor->sequences;
        if (m.row < 0 || std::size_t(m.row) >= rows.size()) return;
        const SequenceEntry& e = rows[std::size_t(m.row)];
        in.continuation = Continuation::OscString;
        in.oscText.assign(1, char(e.pattern[e.length - 1]));
        return;
    }
    OscTitle(in, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    HandOff(in, Token::OSC_STRING, m, text);
}

// DECALN also gives back the whole screen: margins and origin mode reset.
void ScreenAlignment(Screen& s) {
    Rect all{1, 1, s.buf.rows, s.buf.lineLength};
    FillRect(s, all, Cell{'E', s.term.colourTable[0]});
    FullMargins(s);
    s.term.originMode = false;
    GotoRowCol(s, 1, 1);
}

}  // namespace

namespace {

// The tokens whose work belongs to other parts of the program: handed to
// HostFunctions::HostToken.
constexpr Token kHostFunctionTokens[] = {
    Token::KERMIT_START, Token::HOST_COMMAND, Token::PRINT_DC2, Token::KEY_PROGRAM_SCO,
    Token::KEY_PROGRAM, Token::LABEL_LINE, Token::GRAPHICS_ENTER, Token::GRAPHICS_LEAVE,
    Token::AUTO_PRINT_ON, Token::PRINT_CONTROLLER_ON, Token::PRINT_SCREEN, Token::PASSTHROUGH_PRINT,
    Token::ZMODEM_START, Token::AUX_TWO_WAY, Token::AUX_LEAVE_INPUT,
    Token::AUX_INPUT, Token::AUX_CLOSE, Token::LOAD_KEYS_C332E, Token::CHAR_DEFINITION,
    Token::MULTIBYTE_CHAR, Token::ENCODED_CHAR, Token::MARC8_SUBSCRIPT, Token::MARC8_SUPERSCRIPT,
    Token::MARC8_GREEK, Token::MARC8_ASCII, Token::OSC_STRING, Token::SOFT_CHARS_LOAD,
    Token::TRANSFER_STATUS, Token::RELOAD_KEYS, Token::KEY_PROGRAM_FIXED, Token::KEY_LABELS_REPLY,
    Token::KEY_DEFS_REPLY, Token::FILE_LINE_OUTPUT, Token::FILE_LINE_INPUT, Token::BLOCK_END,
    Token::CAN_DETECT,
};

void HandOffAction(const Action& a) { HandOff(a.in, a.tok, a.m, a.text); }

bool IgnoredStringRow(const Interpreter& in, const ScanMatch& m) {
    const auto& rows = in.descriptor->sequences;
    if (m.row < 0 || std::size_t(m.row) >= rows.size()) return false;
    const SequenceEntry& e = rows[std::size_t(m.row)];
    return e.length == 2 && e.pattern[0] == ESC && (e.pattern[1] == '_' || e.pattern[1] == '^' || e.pattern[1] == 'X');
}

// Tokens with their own handling before (or instead of) the hand-off.
constexpr void HandOffActions(ActionTable& t) {
    for (Token tok : kHostFunctionTokens) On(t, tok, HandOffAction);
    // ESC Q k d: the key text follows, up to the delimiter d; the finished
    // text goes on to the key programming.
    On(t, Token::KEY_PROGRAM_SCO, [](const Action& a) {
        if (a.finished == Continuation::DelimitedText) return HandOffAction(a);
        a.in.keySelector = uint8_t(a.m.params[0]);
        a.in.delimiter = uint8_t(a.m.params[1]);
        a.in.continuation = Continuation::DelimitedText;
    });
    On(t, Token::OSC_STRING, [](const Action& a) { OscString(a.in, a.m, a.text, a.finished); });
    // Soft character sets: handed on, then their data consumed to the terminator.
    On(t, Token::SOFT_CHARS_LOAD, [](const Action& a) {
        HandOffAction(a);
        a.in.continuation = Continuation::DiscardString;
    });
    On(t, {Token::AUTO_PRINT_OFF, Token::PRINT_CONTROLLER_OFF, Token::PASSTHROUGH_PRINT_OFF}, [](const Action&) {});
    // An ignored string (application program command, privacy message,
    // start of string) is read to its terminator, so none of it shows.
    On(t, Token::IGNORE, [](const Action& a) {
        if (a.in.emulationFamily == kEmulationVt && IgnoredStringRow(a.in, a.m)) a.in.continuation = Continuation::DiscardString;
    });
}

constexpr void ControlActions(ActionTable& t) {
    // The graphics screen: while it is shown the clears and cursor
    // positioning act on its image, which the program keeps.
    On(t, Token::CLEAR_SCREEN, [](const Action& a) {
        if (a.s.graphicsShown) return HandOffAction(a);
        ClearScreen(a.s);
    });
    On(t, Token::GRAPHICS_ENTER, [](const Action& a) {
        ClearScreen(a.s);
        a.s.graphicsShown = true;
        HandOffAction(a);
    });
    On(t, Token::GRAPHICS_LEAVE, [](const Action& a) {
        a.s.graphicsShown = false;
        HandOffAction(a);
        ClearScreen(a.s);
    });
    On(t, Token::ANSWERBACK, [](const Action& a) {
        std::string text = a.in.config.answerback;
        std::replace(text.begin(), text.end(), '|', '\r');
        a.in.reply += text;
    });
    On(t, Token::BELL, [](const Action& a) { Bell(a.in); });
    On(t, Token::BACKSPACE, [](const Action& a) {
        if (ReverseWraps(a.in)) return ReverseWrapLeft(a.s, 1);
        // A pending wrap is on the last column: BS moves left from there.
        if (a.t.cursorCol > a.s.buf.lineLength) a.t.cursorCol = a.s.buf.lineLength;
        const int stop = a.t.cursorCol >= LeftEdge(a.s) ? LeftEdge(a.s) : 1;
        if (a.t.cursorCol > stop) GotoRowCol(a.s, a.t.cursorRow, a.t.cursorCol - 1);
        a.t.marginWrapPending = false;
    });
    On(t, Token::TAB, [](const Action& a) { TabForward(a.s, 1); });
    On(t, {Token::LINE_FEED, Token::INDEX}, SharedLineFeed);
    On(t, Token::CARRIAGE_RETURN, SharedCarriageReturn);
    On(t, Token::SHIFT_OUT, [](const Action& a) { InvokeGl(a.in, 1); });
    On(t, Token::SHIFT_IN, [](const Action& a) { InvokeGl(a.in, 0); });
    On(t, Token::WRITE_LITERAL, [](const Action& a) {
        const uint8_t b = uint8_t(a.p1);
        WriteRun(a.s, std::span<const uint8_t>(&b, 1), kWindowsLatin1CodePage);
    });
    On(t, Token::XOFF_MARK, [](const Action& a) {
        if (a.in.config.unixHost) a.in.xoffMark = true;
    });
    On(t, Token::SUB_CHAR, [](const Action& a) {
        const uint8_t q = 191;  // an inverted question mark
        WriteRun(a.s, std::span<const uint8_t>(&q, 1), kWindowsLatin1CodePage);
    });
    On(t, Token::SELECT_UTF8, [](const Action& a) { SelectHostUtf8(a.in); });
    On(t, Token::WRITE_CODED_CHAR, [](const Action& a) { WriteCodedChar(a.in, a.p1, a.m.params[1]); });
}

constexpr void CursorActions(ActionTable& t) {
    On(t, Token::CURSOR_POSITION, [](const Action& a) {
        if (a.s.graphicsShown) return HandOffAction(a);
        GotoAddressed(a.s, Count(a.m, 0), Count(a.m, 1));
    });
    On(t, Token::CURSOR_ROW, [](const Action& a) { GotoAddressed(a.s, Count(a.m), CursorColumn(a.s)); });
    On(t, Token::CURSOR_COLUMN, [](const Action& a) {
        const int col = a.t.originMode ? std::min(LeftEdge(a.s) + Count(a.m) - 1, RightEdge(a.s)) : Count(a.m);
        GotoRowCol(a.s, a.t.cursorRow, std::min(col, a.s.buf.lineLength));
    });
    On(t, Token::CURSOR_UP, [](const Action& a) { CursorUp(a.s, Count(a.m)); });
    On(t, Token::CURSOR_DOWN, [](const Action& a) { CursorDown(a.s, Count(a.m)); });
    // From between the side margins the cursor stops at them.
    On(t, Token::CURSOR_RIGHT, [](const Action& a) {
        const int col = CursorColumn(a.s), cols = a.s.buf.lineLength;
        const int stop = col <= RightEdge(a.s) ? RightEdge(a.s) : cols;
        GotoRowCol(a.s, a.t.cursorRow, std::min(col + std::min(Count(a.m), cols), stop));
    });
    On(t, Token::CURSOR_LEFT, [](const Action& a) {
        if (ReverseWraps(a.in)) return ReverseWrapLeft(a.s, Count(a.m));
        const int col = CursorColumn(a.s);
        GotoRowCol(a.s, a.t.cursorRow, std::max(col - Count(a.m), col >= LeftEdge(a.s) ? LeftEdge(a.s) : 1));
    });
    On(t, Token::CURSOR_PREV_LINE, [](const Action& a) {
        CursorUp(a.s, Count(a.m));
        CarriageReturn(a.s);
    });
    On(t, Token::CURSOR_LAST_ROW, [](const Action& a) { GotoRowCol(a.s, a.s.buf.rows, 1); });
    On(t, Token::NEXT_LINE, [](const Action& a) { NextLine(a.in, a.m.given ? Count(a.m) : 1); });
    On(t, Token::REVERSE_INDEX, [](const Action& a) { ReverseIndex(a.s); });
    On(t, Token::CR_REVERSE_INDEX, [](const Action& a) {
        CarriageReturn(a.s);
        ReverseIndex(a.s);
    });
    // With the side margins on, the text between them shifts on the rows
    // of the scrolling region; the cursor outside them only moves.
    On(t, Token::BACK_INDEX, [](const Action& a) {
        const int col = CursorColumn(a.s);
        if (col == LeftEdge(a.s) && MarginsCutLines(a.s)) ShiftRegionColumns(a.s, LeftEdge(a.s), 1);
        else if (col <= 1) ShiftScreenRight(a.s, 1);
        else GotoRowCol(a.s, a.t.cursorRow, col - 1);
    });
    On(t, Token::FORWARD_INDEX, [](const Action& a) {
        const int col = CursorColumn(a.s);
        if (col == RightEdge(a.s) && MarginsCutLines(a.s)) ShiftRegionColumns(a.s, LeftEdge(a.s), -1);
        else if (col >= a.s.buf.lineLength) ShiftScreenLeft(a.s, 1);
        else GotoRowCol(a.s, a.t.cursorRow, col + 1);
    });
    On(t, Token::SAVE_CURSOR, [](const Action& a) { SaveCursor(a.in); });
    // ESC [ s saves the cursor, unless the left and right margins are on:
    // then it sets them.
    On(t, Token::SAVE_CURSOR_OR_MARGINS, [](const Action& a) {
        if (a.t.leftRightMargins) SetSideMargins(a.s, a.m);
        else if (a.m.given <= 1 && a.p1 == kOmitted) SaveCursor(a.in);
    });
    On(t, Token::RESTORE_CURSOR, [](const Action& a) { RestoreCursor(a.in); });
    On(t, Token::TAB_FORWARD, [](const Action& a) { TabForward(a.s, std::min(Count(a.m), TabStops::kCapacity)); });
    On(t, Token::BACK_TAB, [](const Action& a) { TabBackward(a.s, std::min(Count(a.m), TabStops::kCapacity)); });
    On(t, Token::TAB_SET, [](const Action& a) { SetTabStop(a.t.tabs, CursorColumn(a.s)); });
    On(t, Token::TAB_CLEAR, [](const Action& a) { ClearTabStop(a.t.tabs, CursorColumn(a.s)); });
    On(t, Token::TABS_CLEAR_ALL, [](const Action& a) { ClearAllTabStops(a.t.tabs); });
    On(t, Token::TABS_DEFAULT, [](const Action& a) { DefaultTabStops(a.t.tabs, a.s.buf.lineLength); });
}

constexpr void EraseActions(ActionTable& t) {
    On(t, Token::ERASE_LINE_END, [](const Action& a) { EraseToLineEnd(a.s); });
    On(t, Token::ERASE_LINE_START, [](const Action& a) { EraseFromLineStart(a.s); });
    On(t, Token::ERASE_LINE_ALL, [](const Action& a) { EraseLine(a.s); });
    On(t, Token::ERASE_SCREEN_END, [](const Action& a) { EraseToScreenEnd(a.s); });
    On(t, Token::ERASE_SCREEN_START, [](const Action& a) { EraseFromScreenStart(a.s); });
    On(t, Token::ERASE_SCREEN_ALL, [](const Action& a) {
        if (a.s.graphicsShown) return HandOffAction(a);
        EraseScreen(a.s);
    });
    On(t, Token::SELECTIVE_ERASE_LINE, [](const Action& a) {
        if (a.p1 >= 0 && a.p1 <= 2) EraseUnprotected(a.s, a.p1, false);
    });
    On(t, Token::SELECTIVE_ERASE_SCREEN, [](const Action& a) {
        if (a.p1 >= 0 && a.p1 <= 2) EraseUnprotected(a.s, a.p1 + 3, false);
    });
    On(t, Token::ERASE_CHARS, [](const Action& a) { EraseChars(a.s, std::min(Count(a.m), a.s.buf.lineLength)); });
    On(t, Token::ERASE_IN_MARGINS, [](const Action& a) { EraseInMargins(a.s, a.p1); });
    On(t, Token::CLEAR_TO_MARGINS, [](const Action& a) {
        EraseScreen(a.s);
        GotoRowCol(a.s, a.t.topMargin, a.t.leftMargin);
    });
    On(t, {Token::INSERT_LINES, Token::DELETE_LINES}, [](const Action& a) {
        if (a.t.cursorRow < a.t.topMargin || a.t.cursorRow > a.t.bottomMargin) return;
        const int n = std::min(Count(a.m), a.s.buf.rows);
        if (a.tok == Token::INSERT_LINES) InsertLines(a.s, n);
        else DeleteLines(a.s, n);
        CarriageReturn(a.s);
    });
    On(t, Token::INSERT_CHARS, [](const Action& a) { InsertChars(a.s, std::min(Count(a.m), a.s.buf.lineLength)); });
    On(t, Token::DELETE_CHARS, [](const Action& a) { DeleteChars(a.s, std::min(Count(a.m), a.s.buf.lineLength)); });
    On(t, Token::SCROLL_UP, [](const Action& a) { ScrollRegionUp(a.s, std::min(Count(a.m), a.s.buf.rows)); });
    On(t, Token::SCROLL_DOWN, [](const Action& a) { ScrollRegionDown(a.s, std::min(Count(a.m), a.s.buf.rows)); });
    On(t, Token::REPEAT_CHAR, [](const Action& a) {
        const int cells = a.s.buf.rows * a.s.buf.lineLength;
        if (a.in.emulationFamily == kEmulationSco) {
            const int ch = Param(a.m, 0, 1);
            if (ch >= 0 && ch <= 255) WriteGraphic(a.in, uint8_t(ch), std::min(Count(a.m, 1), cells));
        } else if (a.in.haveLastChar) {
            WriteGraphic(a.in, a.in.lastChar, std::min(Count(a.m), cells));
        }
    });
    On(t, Token::SCREEN_ALIGNMENT, [](const Action& a) { ScreenAlignment(a.s); });
}

constexpr void MarginActions(ActionTable& t) {
    On(t, {Token::MARGINS_FULL, Token::UNLOCK_MEMORY}, [](const Action& a) { FullMargins(a.s); });
    On(t, Token::MARGINS_OR_RECT_ATTR, [](const Action& a) {
        if (a.m.intermediate == '$') RectangleAttributes(a.in, a.m, false);
        else if (!a.m.intermediate) SetScrollMargins(a.s, a.m);
    });
    On(t, Token::RECT_REVERSE_OR_WINDOW, [](const Action& a) {
        if (a.m.intermediate == '$') RectangleAttributes(a.in, a.m, true);
        else if (!a.m.intermediate) WindowOperation(a.in, a.m);
    });
    On(t, Token::LOCK_MEMORY, [](const Action& a) {
        if (a.t.cursorRow < a.t.bottomMargin) a.t.topMargin = a.t.cursorRow;
    });
    On(t, Token::SCO_MARGIN_SET, [](const Action& a) {
        // Names a margin by its first parameter and sets it to the second,
        // which the row never gives: always 1.
        const int value = 1;
        TerminalState& ts = a.t;
        switch (a.p1) {
        case 0: if (value < ts.bottomMargin) ts.topMargin = value; break;
        case 1: if (value >= ts.topMargin) ts.bottomMargin = value; break;
        case 2: if (value <= ts.rightMargin) ts.leftMargin = value; break;
        case 3: if (value >= ts.leftMargin) ts.rightMargin = value; break;
        default: break;
        }
    });
    On(t, Token::MARGIN_REPORT, [](const Action& a) { ReportMargins(a.in, Param(a.m, 0, 0)); });
}

constexpr void ModeActions(ActionTable& t) {
    On(t, Token::SGR, SharedRendition);
    On(t, Token::AUTOWRAP_ON, [](const Action& a) { SetAutowrap(a.in, true); });
    On(t, Token::AUTOWRAP_OFF, [](const Action& a) { SetAutowrap(a.in, false); });
    On(t, Token::CURSOR_KEYS_APP, [](const Action& a) { a.in.cursorKeysApplication = true; });
    On(t, Token::CURSOR_KEYS_NORMAL, [](const Action& a) { a.in.cursorKeysApplication = false; });
    On(t, Token::COLUMNS_132, [](const Action& a) { SetColumns(a.in, 132); });
    On(t, Token::COLUMNS_80, [](const Action& a) { SetColumns(a.in, 80); });
    On(t, Token::ORIGIN_ON, [](const Action& a) { SetOrigin(a.s, true); });
    On(t, Token::ORIGIN_OFF, [](const Action& a) { SetOrigin(a.s, false); });
    On(t, Token::MOUSE_ON, [](const Action& a) { a.in.mouse.SetButtonEvents(true); });
    On(t, Token::MOUSE_OFF, [](const Action& a) { a.in.mouse.SetButtonEvents(false); });
    On(t, Token::MOUSE_MODE, [](const Action& a) { a.in.mouse.SetOwnReports(a.p1); });
    On(t, Token::MOUSE_REPORT, [](const Action& a) { Reply(a.in, a.in.mouse.PositionReply()); });
    On(t, Token::CURSOR_VISIBLE, [](const Action& a) { a.t.cursorVisible = true; });
    On(t, Token::CURSOR_INVISIBLE, [](const Action& a) { a.t.cursorVisible = false; });
    On(t, {Token::PRIVATE_MODE_SET, Token::PRIVATE_MODE_RESET}, [](const Action& a) {
        for (int k = 0; k < std::min<int>(a.m.given, kMaxParams); ++k)
            PrivateMode(a.in, a.m.params[k], a.tok == Token::PRIVATE_MODE_SET);
    });
    On(t, {Token::MODE_SET, Token::MODE_RESET}, [](const Action& a) {
        for (int k = 0; k < std::min<int>(a.m.given, kMaxParams); ++k)
            AnsiMode(a.in, a.m.params[k], a.tok == Token::MODE_SET);
    });
    On(t, Token::INSERT_MODE_ON, [](const Action& a) { a.t.insertMode = true; });
    On(t, Token::INSERT_MODE_OFF, [](const Action& a) { a.t.insertMode = false; });
    On(t, Token::HOST_NOT_READY, [](const Action& a) { a.in.hostReady = false; });
    On(t, Token::HOST_READY, [](const Action& a) { a.in.hostReady = true; });
    On(t, Token::WRITE_PROTECT_ON, [](const Action& a) { a.t.writeProtection = 2; });
    On(t, Token::WRITE_PROTECT_OFF, [](const Action& a) { a.t.writeProtection = 0; });
    On(t, Token::REPLIES_8BIT, [](const Action& a) { a.in.replies8Bit = true; });
    On(t, Token::REPLIES_7BIT, [](const Action& a) { a.in.replies8Bit = false; });
}

// The set a designation token names, and whether it is a 96-character set.
struct DesignatedTarget {
    int set = 0;
    bool ninetySix = false;
};
DesignatedTarget TargetOf(Token tok) {
    switch (tok) {
    case Token::DESIGNATE_G1: return {1, false};
    case Token::DESIGNATE_G2: return {2, false};
    case Token::DESIGNATE_G3: return {3, false};
    case Token::DESIGNATE_G1_96: return {1, true};
    case Token::DESIGNATE_G2_96: return {2, true};
    case Token::DESIGNATE_G3_96: return {3, true};
    default: return {};
    }
}

void DesignateAction(const Action& a) {
    std::string designator;
    if (a.finished == Continuation::Designation) {
        designator.assign(a.text.begin(), a.text.end());
    } else {
        designator.assign(1, char(a.p1));
        if (a.p1 < '0') {
            // Intermediate bytes first: read on to the final.
            a.in.pendingDesignation = a.tok;
            a.in.continuation = Continuation::Designation;
            a.in.seq[0] = uint8_t(a.p1);
            a.in.seqLen = 1;
            return;
        }
    }
    DesignatedTarget target = TargetOf(a.tok);
    if (a.tok == Token::DESIGNATE_MULTIBYTE) {
        // ESC $ ( F and friends name the set; ESC $ F is G0.
        const std::string_view sets = "()*+,";
        const size_t k = sets.find(designator.empty() ? '\0' : designator[0]);
        if (k != std::string_view::npos) {
            target.set = k == 4 ? 0 : int(k);
            designator.erase(0, 1);
        }
        designator.insert(0, "$");
    }
    Designate(a.in, target.set, target.ninetySix, designator);
}

constexpr void CharsetActions(ActionTable& t) {
    On(t, {Token::DESIGNATE_G0, Token::DESIGNATE_G1, Token::DESIGNATE_G2, Token::DESIGNATE_G3,
           Token::DESIGNATE_G1_96, Token::DESIGNATE_G2_96, Token::DESIGNATE_G3_96, Token::DESIGNATE_MULTIBYTE},
       DesignateAction);
    On(t, Token::LOCKING_SHIFT_G2, [](const Action& a) { InvokeGl(a.in, 2); });
    On(t, Token::LOCKING_SHIFT_G3, [](const Action& a) { InvokeGl(a.in, 3); });
    On(t, Token::SINGLE_SHIFT_G2, [](const Action& a) { a.in.charsets.singleShift = 2; });
    On(t, Token::SINGLE_SHIFT_G3, [](const Action& a) { a.in.charsets.singleShift = 3; });
    On(t, Token::LOCKING_SHIFT_GR_G1, [](const Action& a) { InvokeGr(a.in, 1); });
    On(t, Token::LOCKING_SHIFT_GR_G2, [](const Action& a) { InvokeGr(a.in, 2); });
    On(t, Token::LOCKING_SHIFT_GR_G3, [](const Action& a) { InvokeGr(a.in, 3); });
    On(t, Token::DEL_CHAR, [](const Action& a) {
        if (a.in.emulationFamily != kEmulationVt && a.in.emulationFamily != kEmulationLinux)
            WriteUnit(a.in, Cp437(127));
    });
    On(t, Token::ESC_ESC, [](const Action& a) {
        WriteUnit(a.in, Cp437(27));
        a.in.seq[0] = 27;
        a.in.seqLen = 1;
    });
    On(t, Token::SHOW_CONTROL, [](const Action& a) { WriteUnit(a.in, Cp437(uint8_t(a.p1))); });
    On(t, Token::SCO_WRITE_OEM, [](const Action& a) {
        if (a.p1 >= 0 && a.p1 <= 255) WriteUnit(a.in, Cp437(uint8_t(a.p1)));
    });
    On(t, Token::SCO_WRITE_CHAR, [](const Action& a) {
        if (a.p1 >= 0 && a.p1 <= 255) WriteGraphic(a.in, uint8_t(a.p1), 1);
    });
}

constexpr void ReportActions(ActionTable& t) {
    On(t, Token::DEVICE_STATUS, [](const Action& a) { AddReply(a.in, "\x1b[0n"); });
    On(t, Token::CURSOR_REPORT, [](const Action& a) { AddReply(a.in, "\x1b[" + ReportedPosition(a.s) + "R"); });
    On(t, Token::PRINTER_STATUS, [](const Action& a) { AddReply(a.in, "\x1b[?10n"); });
    On(t, Token::PRIVATE_STATUS_REQUEST, [](const Action& a) { PrivateStatusReport(a.in, a.m); });
    On(t, Token::DEVICE_ATTRIBUTES, [](const Action& a) {
        if (a.in.emulationFamily == kEmulationVt) Identify(a.in);
        else a.t.cursorVisible = a.p1 != 2;
    });
    On(t, Token::IDENTIFY, [](const Action& a) { Identify(a.in); });
    On(t, Token::SECONDARY_ATTRIBUTES, [](const Action& a) {
        if (a.in.emulationFamily == kEmulationVt && a.p1 == 0) AddReply(a.in, SecondaryAttributes(a.in));
    });
    On(t, Token::PRIVATE_MODE_REQUEST, [](const Action& a) {
        if (a.in.emulationFamily != kEmulationVt || a.m.intermediate != '$' || a.m.given > 1) return;
        AddReply(a.in, "\x1b[?" + Num(a.p1) + ";" + Num(PrivateModeState(a.in, a.p1)) + "$y");
    });
    On(t, Token::ANSI_MODE_REQUEST, [](const Action& a) {
        if (a.in.emulationFamily != kEmulationVt || a.m.given > 1) return;
        if (a.m.intermediate == '$')
            AddReply(a.in, "\x1b[" + Num(a.p1) + ";" + Num(AnsiModeState(a.in, a.p1)) + "$y");
    });
    On(t, Token::RECT_CHECKSUM, [](const Action& a) { RectChecksum(a.in, a.m); });
    On(t, Token::SCO_REPORT_COLOURS, [](const Action& a) {
        if (a.p1 == 0 || a.p1 == 1) ReportColours(a.in, a.p1);
    });
    On(t, Token::DCS_REQUEST, [](const Action& a) {
        if (a.m.intermediate == '$') {
            a.in.continuation = Continuation::StatusRequest;
            return;
        }
        // Sixel data (with or without the picture's parameters): consumed to
        // its terminator, handed on piece by piece.
        HandOffAction(a);
        a.in.continuation = Continuation::DiscardString;
    });
    On(t, Token::STATUS_STRING_REQUEST, [](const Action& a) { StatusStringRequest(a.in, a.text); });
}

constexpr void ResetActions(ActionTable& t) {
    On(t, Token::RESET, [](const Action& a) {
        if (a.in.emulationFamily == kEmulationSco) {
            FullReset(a.in);
            return;
        }
        // The VT types' reset is a full one, as the VT420's: the type's
        // margins, modes, tab stops and sets, replace mode, nothing saved.
        if (a.in.emulationFamily == kEmulationLinux || a.in.emulationFamily == kEmulationVt)
            SelectTerminalType(a.in, a.in.type->name, true);
        if (a.in.emulationFamily == kEmulationVt) a.t.insertMode = false;
        SwitchScreen(a.in, false, true);
        a.in.reverseScreen = false;
        ClearScreen(a.s);
    });
    On(t, Token::SCO_FULL_RESET, [](const Action& a) { FullReset(a.in); });
    On(t, Token::SOFT_RESET, [](const Action& a) {
        SelectTerminalType(a.in, a.in.type->name, true);
        // The VT220's soft reset sets replace mode.
        a.t.insertMode = false;
    });
    On(t, Token::SWITCH_TO_VT220, [](const Action& a) { SelectTerminalType(a.in, "VT220", true); });
    On(t, Token::SWITCH_TO_C332, [](const Action& a) { SelectTerminalType(a.in, "C332", true); });
}

constexpr void ColourActions(ActionTable& t) {
    On(t, {Token::SCO_REVERSE_FG, Token::SCO_REVERSE_BG, Token::SCO_NORMAL_FG, Token::SCO_NORMAL_BG,
           Token::SCO_BLINK_BIT, Token::SCO_COLOUR_FILL, Token::SCO_BORDER, Token::SCO_CURSOR_SHAPE,
           Token::SCO_CURSOR_VISIBILITY, Token::DISPLAY_MODE_4, Token::LINUX_COLOURS},
       [](const Action& a) { FamilyColourToken(a.in, a.tok, a.m); });
    On(t, Token::LINUX_PALETTE_RESET, [](const Action& a) {
        a.in.palette = {};
        a.in.paletteChanged = 0;
    });
    On(t, Token::LINUX_PALETTE_SET, [](const Action& a) { LinuxPaletteSet(a.in, a.m); });
}

// DECIC (n > 0) and DECDC (n < 0): columns inserted or deleted at the
// cursor's, on the rows of the scrolling region, up to the right margin;
// nothing for a cursor outside the region or the side margins.
void EditColumns(Screen& s, int n) {
    const TerminalState& t = s.term;
    const int col = CursorColumn(s);
    if (t.cursorRow < t.topMargin || t.cursorRow > t.bottomMargin || !InsideSideMargins(s, col)) return;
    ShiftRegionColumns(s, col, std::clamp(n, -s.buf.lineLength, s.buf.lineLength));
}

void FillRectAction(const Action& a) {
    if (a.m.intermediate == '*') {
        a.in.rectangleExtent = a.p1 == 2;
        return;
    }
    if (a.m.intermediate != '$') return;
    Rect r;
    const int ch = Param(a.m, 0, 32);
    if (ch < 32 || ch > 255 || ch == 127 ||
        !HostRect(a.s, Param(a.m, 1, 1), Param(a.m, 2, 1), Param(a.m, 3, 0), Param(a.m, 4, 0), r))
        return;
    const uint8_t b = uint8_t(ch);
    uint16_t unit;
    DecodeRun(a.s.decoder, kWindowsLatin1CodePage, std::span<const uint8_t>(&b, 1), &unit);
    EraseRect(a.s, r, unit, kWrittenFlag);
}

constexpr void RectangleActions(ActionTable& t) {
    On(t, Token::RECT_FILL_OR_EXTENT, FillRectAction);
    On(t, Token::SELECTIVE_ERASE_RECT, [](const Action& a) {
        Rect r;
        if (a.m.intermediate == '$' && HasVt420Reports(a.in) &&
            HostRect(a.s, Param(a.m, 0, 1), Param(a.m, 1, 1), Param(a.m, 2, 0), Param(a.m, 3, 0), r))
            EraseUnprotectedRect(a.s, r);
    });
    On(t, Token::RECT_COPY, [](const Action& a) {
        if (a.m.intermediate == '$') CopyRect(a.in, a.m);
    });
    On(t, Token::RECT_ERASE_OR_PAGE, [](const Action& a) {
        if (a.m.intermediate == '$') {
            Rect r;
            if (HostRect(a.s, Param(a.m, 0, 1), Param(a.m, 1, 1), Param(a.m, 2, 0), Param(a.m, 3, 0), r))
                EraseRect(a.s, r, 32, kWrittenFlag);
        } else if (!a.m.intermediate && a.p1 >= 0 && a.p1 < kPageCount) {
            SwitchPage(a.in, a.p1);
        }
    });
    On(t, Token::STATUS_TEXT_OR_SHIFT_LEFT, [](const Action& a) {
        if (a.m.intermediate == '$') {
            if (a.p1 == 1 && a.in.statusKind == 2) a.in.continuation = Continuation::HostStatusText;
        } else if (a.m.intermediate == '\'') {
            if (HasVt420Reports(a.in)) EditColumns(a.s, Count(a.m));
            else ShiftScreenLeft(a.s, std::min(Count(a.m), a.s.buf.lineLength));
        }
    });
    On(t, Token::STATUS_KIND_OR_SHIFT_RIGHT, [](const Action& a) {
        if (a.m.intermediate == '$') {
            if (a.p1 >= 0 && a.p1 <= 2) a.in.statusKind = a.p1;
        } else if (a.m.intermediate == '\'') {
            if (HasVt420Reports(a.in)) EditColumns(a.s, -Count(a.m));
            else ShiftScreenRight(a.s, std::min(Count(a.m), a.s.buf.lineLength));
        }
    });
    On(t, Token::SET_ROWS, [](const Action& a) {
        if (a.m.intermediate != '*' || a.p1 < 1 || a.p1 > kMaxRows) return;
        if (SetScreenSize(a.s, Num(a.s.buf.columns) + "x" + Num(a.p1))) FullMargins(a.s);
    });
}

constexpr void StatusActions(ActionTable& t) {
    On(t, Token::STATUS_CONTROL_CONT, [](const Action& a) { a.in.continuation = Continuation::StatusControl; });
    On(t, Token::C332_SWITCH_CONT, [](const Action& a) { a.in.continuation = Continuation::C332Switch; });
    On(t, Token::HOST_STATUS_START, [](const Action& a) { a.in.continuation = Continuation::StatusTextGs; });
    On(t, {Token::HOST_STATUS_COLLECTED, Token::HOST_STATUS_TEXT}, [](const Action& a) {
        a.in.hostStatusText.assign(a.text.begin(), a.text.begin() + std::min<size_t>(a.text.size(), 132));
    });
    On(t, Token::HOST_STATUS_OFF, [](const Action& a) { a.in.statusKind = 0; });
}

}  // namespace

namespace detail {
void SharedLineFeed(const Action& a) { LineFeed(a.s); }
void SharedCarriageReturn(const Action& a) { CarriageReturnToken(a.in); }
void SharedRendition(const Action& a) { SelectGraphicRendition(a.in, a.m); }
}  // namespace detail

namespace {

constexpr ActionTable SharedTable() {
    ActionTable t{};
    HandOffActions(t);
    ControlActions(t);
    CursorActions(t);
    EraseActions(t);
    MarginActions(t);
    ModeActions(t);
    CharsetActions(t);
    ReportActions(t);
    ResetActions(t);
    ColourActions(t);
    RectangleActions(t);
    StatusActions(t);
    return t;
}

}  // namespace

bool IsHostFunctionToken(Token t) {
    return std::find(std::begin(kHostFunctionTokens), std::end(kHostFunctionTokens), t) !=
           std::end(kHostFunctionTokens);
}

void Dispatch(Interpreter& in, const ScanMatch& m) {
    DispatchText(in, m, {}, Continuation::None);
}

namespace detail {

constinit const ActionTable kSharedActions = SharedTable();

void DispatchText(Interpreter& in, const ScanMatch& m, std::span<const uint8_t> text,
                  Continuation finished) {
    ScreenUpdate update(*in.screen);
    Perform(in, m, text, finished);
}

namespace {

// Whatever moves the text cursor returns to the text screen.
void PerformAction(ActionHandler h, const Action& a) {
    const bool shown = a.s.graphicsShown;
    const int row = a.t.cursorRow, col = a.t.cursorCol;
    h(a);
    if (shown && (a.t.cursorRow != row || a.t.cursorCol != col)) a.s.graphicsShown = false;
}

}  // namespace

void Perform(Interpreter& in, const ScanMatch& m, std::span<const uint8_t> text, Continuation finished) {
    // A control sequence with intermediates is not the one a row without
    // them describes.
    if (m.intermediate && !(TokenFlags(m.token) & kTakesIntermediates)) return;
    Token tok = Token(m.token);
    // Echo suppression: the line end after suppressed text is not shown.
    if (tok == Token::CARRIAGE_RETURN || tok == Token::LINE_FEED) {
        if (in.echoSuppression == 1) in.echoSuppression = 2;
        if (in.echoSuppression == 2) return;
    } else {
        in.echoSuppression = 0;
    }
    if (tok == Token::FORM_FEED) {
        const bool clears = in.emulationFamily == kEmulationNative ||
                            in.emulationFamily == kEmulationSco || in.emulationFamily == kEmulationAt386;
        tok = clears ? Token::CLEAR_SCREEN : Token::LINE_FEED;
    }
    CancelPendingWrap(in, tok);
    // Renditions, the most frequent sequence of all, by a direct call.
    if (const ActionHandler h = HandlerFor(in, tok); h == SharedRendition)
        SelectGraphicRendition(in, m);
    else if (h)
        PerformAction(h, Action{in, *in.screen, in.screen->term, m, text, finished, tok, m.params[0]});
    if (!in.reply.empty()) {
        SendReplyNow(in, in.reply);
        in.reply.clear();
    }
}

}  // namespace detail

}  // namespace qw::engine
