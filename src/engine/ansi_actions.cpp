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
    if (t.originMode) row = std::min(t.topMargin + row - 1, t.bottomMargin);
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
    for (int k = 0; k < n; ++k) {
        for (char c : in.config.lineEnd) {
            if (c == '\r') CarriageReturn(s);
            else if (c == '\n') LineFeed(s);
        }
    }
}

void HomeToMargins(Screen& s) {
    GotoRowCol(s, s.term.originMode ? s.term.topMargin : 1, 1);
}

void FullMargins(Screen& s) {
    s.term.topMargin = 1;
    s.term.bottomMargin = s.buf.rows;
    s.term.leftMargin = 1;
    s.term.rightMargin = s.buf.lineLength;
}

// A rectangle from host parameters: 0 or omitted bounds are the last row or
// column; clipped to the screen. False when it is empty.
bool HostRect(const Screen& s, int top, int left, int bottom, int right, Rect& r) {
    const int rows = s.buf.rows, cols = s.buf.lineLength;
    auto bound = [](int v, int last) { return v <= 0 ? last : std::min(v, last); };
    r.top = std::max(top, 1);
    r.left = std::max(left, 1);
    r.bottom = bound(bottom, rows);
    r.right = bound(right, cols);
    return r.top <= r.bottom && r.left <= r.right && r.top <= rows && r.left <= cols;
}

void EraseRect(Screen& s, const Rect& r, uint16_t ch) {
    FillRect(s, r, Cell{ch, s.term.colourTable[0]});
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
    GotoRowCol(s, on ? s.term.topMargin : 1, 1);
}

void SetAutowrap(Interpreter& in, bool on) {
    in.screen->term.wrapMode = !on ? WrapMode::NoWrap : VtLike(in) ? WrapMode::WrapCrLf : WrapMode::Wrap;
}

void PrivateMode(Interpreter& in, int mode, bool set) {
    Screen& s = *in.screen;
    switch (mode) {
    case 1: in.cursorKeysApplication = set; break;
    case 3: SetColumns(in, set ? 132 : 80); break;
    case 6: SetOrigin(s, set); break;
    case 7: SetAutowrap(in, set); break;
    case 25: s.term.cursorVisible = set; break;
    case 67: in.backspaceSendsBs = set; break;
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

void SaveCursor(Interpreter& in) {
    const TerminalState& t = in.screen->term;
    in.saved = SavedCursor{true, t.cursorRow, t.cursorCol, t.attributeIndex, t.explicitColour,
                           in.charsets, t.wrapMode, t.originMode};
}

void RestoreCursor(Interpreter& in) {
    Screen& s = *in.screen;
    TerminalState& t = s.term;
    if (!in.saved.valid) {
        // Nothing saved: a VT220 restores the power-up state.
        t.originMode = false;
        t.attributeIndex = 0;
        GotoRowCol(s, 1, 1);
        return;
    }
    t.attributeIndex = in.saved.attributeIndex;
    t.explicitColour = in.saved.explicitColour;
    in.charsets = in.saved.charsets;
    t.wrapMode = in.saved.wrapMode;
    t.originMode = in.saved.originMode;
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

void InvokeGl(Interpreter& in, int set) {
    CharsetState& cs = in.charsets;
    cs.glIndex = uint8_t(set & 3);
    cs.gl = cs.g[cs.glIndex];
    cs.glNational = cs.national[cs.glIndex];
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

void StatusStringRequest(Interpreter& in, std::span<const uint8_t> text) {
    const std::string req(text.begin(), text.end());
    const Screen& s = *in.screen;
    std::string body;
    if (req == "\"p") body = "64;1\"p";
    else if (req == "*|") body = Num(s.buf.rows) + "*|";
    else if (req == "r") body = Num(s.term.topMargin) + ";" + Num(s.term.bottomMargin) + "r";
    if (body.empty()) {
        AddReply(in, "\x1bP0$r");
    } else {
        AddReply(in, "\x1bP1$r" + body);
    }
    AddReply(in, "\x1b\\");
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

int HexDigit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void LinuxPaletteSet(Interpreter& in, const ScanMatch& m) {
    int v[7];
    for (int k = 0; k < 7; ++k)
        if ((v[k] = HexDigit(uint8_t(m.params[k]))) < 0) return;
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
    const int dTop = std::max(Param(m, 5, 1), 1), dLeft = std::max(Param(m, 6, 1), 1);
    const int h = src.bottom - src.top + 1, w = src.right - src.left + 1;
    std::vector<Cell> tmp(size_t(h) * size_t(w));
    for (int r = 0; r < h; ++r) {
        const Cell* line = &from->cells[size_t(RingLine(*from, src.top + r)) * size_t(from->lineLength)];
        std::copy_n(line + src.left - 1, w, tmp.begin() + ptrdiff_t(r) * w);
    }
    const int rows = std::min(h, to->rows - dTop + 1), cols = std::min(w, to->lineLength - dLeft + 1);
    for (int r = 0; r < rows; ++r) {
        const size_t base = size_t(RingLine(*to, dTop + r)) * size_t(to->lineLength) + size_t(dLeft - 1);
        std::copy_n(tmp.begin() + ptrdiff_t(r) * w, cols, to->cells.begin() + ptrdiff_t(base));
        std::fill_n(to->flags.begin() + ptrdiff_t(base), cols, uint8_t(0));
    }
    if (to == &s.buf) Repaint(s);
}

void HandOff(Interpreter& in, Token t, const ScanMatch& m, std::span<const uint8_t> text) {
    in.handedOff = true;
    if (in.host) in.host->HostToken(in, t, m, text);
}

void Bell(Interpreter& in) {
    in.echoSuppression = 0;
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
    FullMargins(s);
    in.colours.bold = in.colours.blink = in.colours.reverse = false;
    in.colours.dim = in.colours.underline = false;
    in.colours.current = in.colours.normalPair;
    s.term.attributeIndex = kExplicitColour;
    s.term.explicitColour = in.colours.normalPair;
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
    if (title.size() > kMaxOscTitle) title.resize(kMaxOscTitle);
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

void ScreenAlignment(Screen& s) {
    Rect all{1, 1, s.buf.rows, s.buf.lineLength};
    FillRect(s, all, Cell{'E', s.term.colourTable[0]});
    GotoRowCol(s, 1, 1);
}

}  // namespace

bool IsHostFunctionToken(Token t) {
    switch (t) {
    case Token::KERMIT_START: case Token::HOST_COMMAND: case Token::PRINT_DC2:
    case Token::KEY_PROGRAM_SCO: case Token::KEY_PROGRAM: case Token::LABEL_LINE:
    case Token::GRAPHICS_ENTER: case Token::GRAPHICS_LEAVE: case Token::AUTO_PRINT_ON:
    case Token::PRINT_CONTROLLER_ON: case Token::PRINT_SCREEN: case Token::PASSTHROUGH_PRINT:
    case Token::MOUSE_REPORT: case Token::ZMODEM_START: case Token::AUX_TWO_WAY:
    case Token::AUX_LEAVE_INPUT: case Token::AUX_INPUT: case Token::AUX_CLOSE:
    case Token::LOAD_KEYS_C332E: case Token::CHAR_DEFINITION: case Token::MULTIBYTE_CHAR:
    case Token::ENCODED_CHAR: case Token::MARC8_SUBSCRIPT:
    case Token::MARC8_SUPERSCRIPT: case Token::MARC8_GREEK: case Token::MARC8_ASCII:
    case Token::OSC_STRING: case Token::SOFT_CHARS_LOAD:
    case Token::TRANSFER_STATUS: case Token::RELOAD_KEYS: case Token::KEY_PROGRAM_FIXED:
    case Token::KEY_LABELS_REPLY: case Token::KEY_DEFS_REPLY: case Token::FILE_LINE_OUTPUT:
    case Token::FILE_LINE_INPUT: case Token::BLOCK_END: case Token::CAN_DETECT:
        return true;
    default:
        return false;
    }
}

void Dispatch(Interpreter& in, const ScanMatch& m) {
    DispatchText(in, m, {}, Continuation::None);
}

namespace detail {

void DispatchText(Interpreter& in, const ScanMatch& m, std::span<const uint8_t> text,
                  Continuation finished) {
    Screen& s = *in.screen;
    TerminalState& t = s.term;
    ScreenUpdate update(s);
    Token tok = Token(m.token);

    // A control sequence with intermediates is not the one a row without
    // them describes.
    if (m.intermediate && !(TokenFlags(m.token) & kTakesIntermediates)) return;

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
    if (in.emulationFamily == kEmulationOther && FamilyDispatch(in, tok, m, text)) {
        // The family's own action.
    } else if (tok == Token::KEY_PROGRAM_SCO && finished != Continuation::DelimitedText) {
        // ESC Q k d: the key text follows, up to the delimiter d.
        in.keySelector = uint8_t(m.params[0]);
        in.delimiter = uint8_t(m.params[1]);
        in.continuation = Continuation::DelimitedText;
    } else if (tok == Token::OSC_STRING) {
        OscString(in, m, text, finished);
    } else if (IsHostFunctionToken(tok)) {
        HandOff(in, tok, m, text);
    } else {
        const int p1 = m.params[0];
        switch (tok) {
        case Token::IGNORE: case Token::AUTO_PRINT_OFF: case Token::PRINT_CONTROLLER_OFF:
        case Token::PASSTHROUGH_PRINT_OFF:
            break;
        case Token::CLEAR_SCREEN: ClearScreen(s); break;
        case Token::SELECT_UTF8: SelectHostUtf8(in); break;
        case Token::WRITE_CODED_CHAR: WriteCodedChar(in, p1, m.params[1]); break;
        case Token::ANSWERBACK: {
            std::string a = in.config.answerback;
            std::replace(a.begin(), a.end(), '|', '\r');
            if (!a.empty()) in.reply += a;
            break;
        }
        case Token::BELL: Bell(in); break;
        case Token::BACKSPACE:
            // A pending wrap is on the last column: BS moves left from there.
            if (t.cursorCol > s.buf.lineLength) t.cursorCol = s.buf.lineLength;
            if (t.cursorCol > 1) GotoRowCol(s, t.cursorRow, t.cursorCol - 1);
            break;
        case Token::TAB: TabForward(s, 1); break;
        case Token::LINE_FEED: LineFeed(s); break;
        case Token::CARRIAGE_RETURN: CarriageReturnToken(in); break;
        case Token::SHIFT_OUT: InvokeGl(in, 1); break;
        case Token::SHIFT_IN: InvokeGl(in, 0); break;
        case Token::WRITE_LITERAL: {
            const uint8_t b = uint8_t(p1);
            WriteRun(s, std::span<const uint8_t>(&b, 1), kWindowsLatin1CodePage);
            break;
        }
        case Token::XOFF_MARK:
            if (in.config.unixHost) in.xoffMark = true;
            break;
        case Token::SUB_CHAR: {
            const uint8_t q = 191;
            WriteRun(s, std::span<const uint8_t>(&q, 1), kWindowsLatin1CodePage);
            break;
        }
        case Token::CURSOR_POSITION: GotoAddressed(s, Count(m, 0), Count(m, 1)); break;
        case Token::CURSOR_ROW: GotoAddressed(s, Count(m), CursorColumn(s)); break;
        case Token::CURSOR_COLUMN: GotoRowCol(s, t.cursorRow, std::min(Count(m), s.buf.lineLength)); break;
        case Token::CURSOR_UP: CursorUp(s, Count(m)); break;
        case Token::CURSOR_DOWN: CursorDown(s, Count(m)); break;
        case Token::CURSOR_RIGHT:
            GotoRowCol(s, t.cursorRow, std::min(CursorColumn(s) + std::min(Count(m), s.buf.lineLength), s.buf.lineLength));
            break;
        case Token::CURSOR_LEFT:
            GotoRowCol(s, t.cursorRow, std::max(CursorColumn(s) - Count(m), 1));
            break;
        case Token::CURSOR_PREV_LINE: CursorUp(s, Count(m)); GotoRowCol(s, t.cursorRow, 1); break;
        case Token::CURSOR_LAST_ROW: GotoRowCol(s, s.buf.rows, 1); break;
        case Token::NEXT_LINE: NextLine(in, m.given ? Count(m) : 1); break;
        case Token::INDEX: LineFeed(s); break;
        case Token::REVERSE_INDEX: ReverseIndex(s); break;
        case Token::CR_REVERSE_INDEX: CarriageReturn(s); ReverseIndex(s); break;
        case Token::BACK_INDEX:
            if (CursorColumn(s) <= 1) ShiftScreenRight(s, 1);
            else GotoRowCol(s, t.cursorRow, CursorColumn(s) - 1);
            break;
        case Token::FORWARD_INDEX:
            if (CursorColumn(s) >= s.buf.lineLength) ShiftScreenLeft(s, 1);
            else GotoRowCol(s, t.cursorRow, CursorColumn(s) + 1);
            break;

        case Token::ERASE_LINE_END: EraseToLineEnd(s); break;
        case Token::ERASE_LINE_START: EraseFromLineStart(s); break;
        case Token::ERASE_LINE_ALL: EraseLine(s); break;
        case Token::ERASE_SCREEN_END: EraseToScreenEnd(s); break;
        case Token::ERASE_SCREEN_START: EraseFromScreenStart(s); break;
        case Token::ERASE_SCREEN_ALL: EraseScreen(s); break;
        case Token::SELECTIVE_ERASE_LINE:
            if (p1 >= 0 && p1 <= 2) EraseUnprotected(s, p1, false);
            break;
        case Token::SELECTIVE_ERASE_SCREEN:
            if (p1 >= 0 && p1 <= 2) EraseUnprotected(s, p1 + 3, false);
            break;
        case Token::ERASE_CHARS: EraseChars(s, std::min(Count(m), s.buf.lineLength)); break;
        case Token::ERASE_IN_MARGINS: EraseInMargins(s, p1); break;
        case Token::CLEAR_TO_MARGINS:
            EraseScreen(s);
            GotoRowCol(s, t.topMargin, t.leftMargin);
            break;

        case Token::INSERT_LINES:
        case Token::DELETE_LINES:
            if (t.cursorRow >= t.topMargin && t.cursorRow <= t.bottomMargin) {
                const int n = std::min(Count(m), s.buf.rows);
                if (tok == Token::INSERT_LINES) InsertLines(s, n);
                else DeleteLines(s, n);
                CarriageReturn(s);
            }
            break;
        case Token::INSERT_CHARS: InsertChars(s, std::min(Count(m), s.buf.lineLength)); break;
        case Token::DELETE_CHARS: DeleteChars(s, std::min(Count(m), s.buf.lineLength)); break;
        case Token::SCROLL_UP: ScrollRegionUp(s, std::min(Count(m), s.buf.rows)); break;
        case Token::SCROLL_DOWN: ScrollRegionDown(s, std::min(Count(m), s.buf.rows)); break;
        case Token::REPEAT_CHAR:
            if (in.emulationFamily == kEmulationSco) {
                const int ch = Param(m, 0, 1);
                if (ch >= 0 && ch <= 255) WriteGraphic(in, uint8_t(ch), std::min(Count(m, 1), s.buf.rows * s.buf.lineLength));
            } else if (in.haveLastChar) {
                WriteGraphic(in, in.lastChar, std::min(Count(m), s.buf.rows * s.buf.lineLength));
            }
            break;

        case Token::MARGINS_FULL: FullMargins(s); break;
        case Token::MARGINS_OR_RECT_ATTR:
            if (m.intermediate == '$') RectangleAttributes(in, m, false);
            else if (!m.intermediate) SetScrollMargins(s, m);
            break;
        case Token::RECT_REVERSE:
            if (m.intermediate == '$') RectangleAttributes(in, m, true);
            break;
        case Token::LOCK_MEMORY:
            if (t.cursorRow < t.bottomMargin) t.topMargin = t.cursorRow;
            break;
        case Token::UNLOCK_MEMORY: FullMargins(s); break;
        case Token::SCO_MARGIN_SET: {
            // Names a margin by its first parameter and sets it to the
            // second, which the row never gives: always 1.
            const int value = 1;
            switch (p1) {
            case 0: if (value < t.bottomMargin) t.topMargin = value; break;
            case 1: if (value >= t.topMargin) t.bottomMargin = value; break;
            case 2: if (value <= t.rightMargin) t.leftMargin = value; break;
            case 3: if (value >= t.leftMargin) t.rightMargin = value; break;
            default: break;
            }
            break;
        }

        case Token::TAB_FORWARD: TabForward(s, std::min(Count(m), TabStops::kCapacity)); break;
        case Token::BACK_TAB: TabBackward(s, std::min(Count(m), TabStops::kCapacity)); break;
        case Token::TAB_SET: SetTabStop(t.tabs, CursorColumn(s)); break;
        case Token::TAB_CLEAR: ClearTabStop(t.tabs, CursorColumn(s)); break;
        case Token::TABS_CLEAR_ALL: ClearAllTabStops(t.tabs); break;
        case Token::TABS_DEFAULT: DefaultTabStops(t.tabs, s.buf.lineLength); break;

        case Token::SGR: SelectGraphicRendition(in, m); break;
        case Token::SAVE_CURSOR: SaveCursor(in); break;
        case Token::RESTORE_CURSOR: RestoreCursor(in); break;

        case Token::AUTOWRAP_ON: SetAutowrap(in, true); break;
        case Token::AUTOWRAP_OFF: SetAutowrap(in, false); break;
        case Token::CURSOR_KEYS_APP: in.cursorKeysApplication = true; break;
        case Token::CURSOR_KEYS_NORMAL: in.cursorKeysApplication = false; break;
        case Token::COLUMNS_132: SetColumns(in, 132); break;
        case Token::COLUMNS_80: SetColumns(in, 80); break;
        case Token::ORIGIN_ON: SetOrigin(s, true); break;
        case Token::ORIGIN_OFF: SetOrigin(s, false); break;
        case Token::MOUSE_ON: in.mouseMode = 2; break;
        case Token::MOUSE_OFF: in.mouseMode = 0; break;
        case Token::MOUSE_MODE: in.mouseMode = std::clamp(p1, 0, 255); break;
        case Token::CURSOR_VISIBLE: t.cursorVisible = true; break;
        case Token::CURSOR_INVISIBLE: t.cursorVisible = false; break;
        case Token::PRIVATE_MODE_SET:
        case Token::PRIVATE_MODE_RESET:
            for (int k = 0; k < std::min<int>(m.given, kMaxParams); ++k)
                PrivateMode(in, m.params[k], tok == Token::PRIVATE_MODE_SET);
            break;
        case Token::MODE_SET:
        case Token::MODE_RESET:
            for (int k = 0; k < std::min<int>(m.given, kMaxParams); ++k)
                AnsiMode(in, m.params[k], tok == Token::MODE_SET);
            break;
        case Token::INSERT_MODE_ON: t.insertMode = true; break;
        case Token::INSERT_MODE_OFF: t.insertMode = false; break;
        case Token::HOST_NOT_READY: in.hostReady = false; break;
        case Token::HOST_READY: in.hostReady = true; break;
        case Token::WRITE_PROTECT_ON: t.writeProtection = 2; break;
        case Token::WRITE_PROTECT_OFF: t.writeProtection = 0; break;

        case Token::DESIGNATE_G0: case Token::DESIGNATE_G1: case Token::DESIGNATE_G2:
        case Token::DESIGNATE_G3: case Token::DESIGNATE_G1_96: case Token::DESIGNATE_G2_96:
        case Token::DESIGNATE_G3_96: case Token::DESIGNATE_MULTIBYTE: {
            std::string designator;
            if (finished == Continuation::Designation) {
                designator.assign(text.begin(), text.end());
            } else {
                designator.assign(1, char(p1));
                if (p1 < '0') {
                    // Intermediate bytes first: read on to the final.
                    in.pendingDesignation = tok;
                    in.continuation = Continuation::Designation;
                    in.seq[0] = uint8_t(p1);
                    in.seqLen = 1;
                    break;
                }
            }
            int set = 0;
            bool ninetySix = false;
            switch (tok) {
            case Token::DESIGNATE_G1: set = 1; break;
            case Token::DESIGNATE_G2: set = 2; break;
            case Token::DESIGNATE_G3: set = 3; break;
            case Token::DESIGNATE_G1_96: set = 1; ninetySix = true; break;
            case Token::DESIGNATE_G2_96: set = 2; ninetySix = true; break;
            case Token::DESIGNATE_G3_96: set = 3; ninetySix = true; break;
            case Token::DESIGNATE_MULTIBYTE: {
                // ESC $ ( F and friends name the set; ESC $ F is G0.
                const std::string_view sets = "()*+,";
                const size_t k = sets.find(designator.empty() ? '\0' : designator[0]);
                if (k != std::string_view::npos) {
                    set = k == 4 ? 0 : int(k);
                    designator.erase(0, 1);
                }
                designator.insert(0, "$");
                break;
            }
            default: break;
            }
            Designate(in, set, ninetySix, designator);
            break;
        }
        case Token::LOCKING_SHIFT_G2: InvokeGl(in, 2); break;
        case Token::LOCKING_SHIFT_G3: InvokeGl(in, 3); break;
        case Token::SINGLE_SHIFT_G2: in.charsets.singleShift = 2; break;
        case Token::SINGLE_SHIFT_G3: in.charsets.singleShift = 3; break;
        case Token::LOCKING_SHIFT_GR_G1: InvokeGr(in, 1); break;
        case Token::LOCKING_SHIFT_GR_G2: InvokeGr(in, 2); break;
        case Token::LOCKING_SHIFT_GR_G3: InvokeGr(in, 3); break;

        case Token::SCREEN_ALIGNMENT: ScreenAlignment(s); break;
        case Token::DEVICE_STATUS: AddReply(in, "\x1b[0n"); break;
        case Token::CURSOR_REPORT: {
            // Origin mode reports rows from the top margin; a pending wrap
            // is on the last column.
            const int row = t.originMode ? t.cursorRow - t.topMargin + 1 : t.cursorRow;
            AddReply(in, "\x1b[" + Num(row) + ";" + Num(CursorColumn(s)) + "R");
            break;
        }
        case Token::PRINTER_STATUS: AddReply(in, "\x1b[?10n"); break;
        case Token::DEVICE_ATTRIBUTES:
            if (in.emulationFamily == kEmulationVt) Identify(in);
            else t.cursorVisible = p1 != 2;
            break;
        case Token::IDENTIFY: Identify(in); break;
        case Token::REPLIES_8BIT: in.replies8Bit = true; break;
        case Token::REPLIES_7BIT: in.replies8Bit = false; break;
        case Token::RESET:
            if (in.emulationFamily == kEmulationSco) {
                FullReset(in);
            } else if (in.emulationFamily == kEmulationLinux) {
                SelectTerminalType(in, in.type->name, true);
                ClearScreen(s);
            } else {
                ClearScreen(s);
            }
            break;
        case Token::SCO_FULL_RESET: FullReset(in); break;
        case Token::SOFT_RESET: SelectTerminalType(in, in.type->name, true); break;
        case Token::DEL_CHAR:
            if (in.emulationFamily != kEmulationVt && in.emulationFamily != kEmulationLinux)
                WriteUnit(in, Cp437(127));
            break;
        case Token::ESC_ESC:
            WriteUnit(in, Cp437(27));
            in.seq[0] = 27;
            in.seqLen = 1;
            break;
        case Token::SHOW_CONTROL: WriteUnit(in, Cp437(uint8_t(p1))); break;

        case Token::SCO_WRITE_OEM:
            if (p1 >= 0 && p1 <= 255) WriteUnit(in, Cp437(uint8_t(p1)));
            break;
        case Token::SCO_WRITE_CHAR:
            if (p1 >= 0 && p1 <= 255) WriteGraphic(in, uint8_t(p1), 1);
            break;
        case Token::SCO_REVERSE_FG: case Token::SCO_REVERSE_BG: case Token::SCO_NORMAL_FG:
        case Token::SCO_NORMAL_BG: case Token::SCO_BLINK_BIT: case Token::SCO_COLOUR_FILL:
        case Token::SCO_BORDER: case Token::SCO_CURSOR_SHAPE: case Token::SCO_CURSOR_VISIBILITY:
        case Token::DISPLAY_MODE_4: case Token::LINUX_COLOURS:
            FamilyColourToken(in, tok, m);
            break;
        case Token::SCO_REPORT_COLOURS:
            if (p1 == 0 || p1 == 1) ReportColours(in, p1);
            break;
        case Token::MARGIN_REPORT: ReportMargins(in, Param(m, 0, 0)); break;
        case Token::LINUX_PALETTE_RESET:
            in.palette = {};
            in.paletteChanged = 0;
            break;
        case Token::LINUX_PALETTE_SET: LinuxPaletteSet(in, m); break;

        case Token::RECT_FILL_OR_EXTENT:
            if (m.intermediate == '$') {
                Rect r;
                const int ch = Param(m, 0, 32);
                if (ch >= 32 && ch <= 255 && ch != 127 &&
                    HostRect(s, Param(m, 1, 1), Param(m, 2, 1), Param(m, 3, 0), Param(m, 4, 0), r)) {
                    const uint8_t b = uint8_t(ch);
                    uint16_t unit;
                    DecodeRun(s.decoder, kWindowsLatin1CodePage, std::span<const uint8_t>(&b, 1), &unit);
                    EraseRect(s, r, unit);
                }
            } else if (m.intermediate == '*') {
                in.rectangleExtent = p1 == 2;
            }
            break;
        case Token::RECT_COPY:
            if (m.intermediate == '$') CopyRect(in, m);
            break;
        case Token::RECT_ERASE_OR_PAGE:
            if (m.intermediate == '$') {
                Rect r;
                if (HostRect(s, Param(m, 0, 1), Param(m, 1, 1), Param(m, 2, 0), Param(m, 3, 0), r))
                    EraseRect(s, r, 32);
            } else if (!m.intermediate && p1 >= 0 && p1 < kPageCount) {
                SwitchPage(in, p1);
            }
            break;
        case Token::STATUS_TEXT_OR_SHIFT_LEFT:
            if (m.intermediate == '$') {
                if (p1 == 1 && in.statusKind == 2) in.continuation = Continuation::HostStatusText;
            } else if (m.intermediate == '\'') {
                ShiftScreenLeft(s, std::min(Count(m), s.buf.lineLength));
            }
            break;
        case Token::STATUS_KIND_OR_SHIFT_RIGHT:
            if (m.intermediate == '$') {
                if (p1 >= 0 && p1 <= 2) in.statusKind = p1;
            } else if (m.intermediate == '\'') {
                ShiftScreenRight(s, std::min(Count(m), s.buf.lineLength));
            }
            break;
        case Token::SET_ROWS:
            if (m.intermediate == '*' && p1 >= 1 && p1 <= kMaxRows) {
                const std::string size = Num(s.buf.columns) + "x" + Num(p1);
                if (SetScreenSize(s, size)) FullMargins(s);
            }
            break;

        case Token::DCS_REQUEST:
            if (m.intermediate == '$') {
                in.continuation = Continuation::StatusRequest;
            } else {
                // Sixel data: consumed to its terminator, handed on piece by piece.
                HandOff(in, tok, m, text);
                in.continuation = Continuation::DiscardString;
            }
            break;
        case Token::STATUS_STRING_REQUEST: StatusStringRequest(in, text); break;
        case Token::STATUS_CONTROL_CONT: in.continuation = Continuation::StatusControl; break;
        case Token::C332_SWITCH_CONT: in.continuation = Continuation::C332Switch; break;
        case Token::HOST_STATUS_START: in.continuation = Continuation::StatusTextGs; break;
        case Token::HOST_STATUS_COLLECTED:
        case Token::HOST_STATUS_TEXT:
            in.hostStatusText.assign(text.begin(), text.begin() + std::min<size_t>(text.size(), 132));
            break;
        case Token::HOST_STATUS_OFF: in.statusKind = 0; break;
        case Token::SWITCH_TO_VT220: SelectTerminalType(in, "VT220", true); break;
        case Token::SWITCH_TO_C332: SelectTerminalType(in, "C332", true); break;
        default:
            break;
        }
    }
    if (tok == Token::SOFT_CHARS_LOAD) in.continuation = Continuation::DiscardString;
    if (!in.reply.empty()) {
        SendReplyNow(in, in.reply);
        in.reply.clear();
    }
}

}  // namespace detail

}  // namespace qw::engine
