#include "engine/interpreter.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "charset/charset_state.h"
#include "charset/host_decoding.h"
#include "engine/charsets.h"
#include "engine/host_capture.h"
#include "engine/host_charset.h"
#include "engine/interpreter_internal.h"
#include "text/case.h"
#include "text/hex.h"

namespace qw::engine {

using namespace detail;

namespace {

constexpr uint8_t BEL = 7, CAN = 24, SUB = 26, ESC = 27;
constexpr uint8_t ST8 = 0x9C;  // the 8-bit string terminator

bool IsEightBitControl(uint8_t b) { return (b >= 132 && b <= 151) || (b >= 155 && b <= 159); }

ScanContext Context(const Interpreter& in) {
    ScanContext cx;
    cx.glCode = in.charsets.gl;
    cx.continuation = in.continuation;
    cx.keySelector = in.keySelector;
    cx.delimiter = in.delimiter;
    cx.labelLength = in.screen->buf.columns > 80 ? 7 : in.family.ibmCompatible ? 9 : 8;
    return cx;
}

// A control byte lets a link that holds the local driver's output send again.
void ResumeHeldOutput(Interpreter& in) {
    if (in.input && in.input->OutputHeld()) in.input->ResumeOutput();
}

void RememberHistory(Interpreter& in, uint8_t b) {
    in.history[in.historyPos++] = b;
}

// The awaited text, compared backwards and without regard to case with the
// bytes received last.
bool WaitForMatches(const Interpreter& in) {
    const std::string& w = in.waitFor;
    if (w.empty() || w.size() > in.history.size()) return false;
    uint8_t pos = in.historyPos;
    for (size_t k = w.size(); k-- > 0;) {
        if (text::AsciiLower(char(in.history[--pos])) != text::AsciiLower(w[k])) return false;
    }
    return true;
}

void MonitorByte(Interpreter& in, uint8_t b) {
    Screen& s = *in.screen;
    const int savedIndex = s.term.attributeIndex;
    if (s.term.cursorCol > 77) {
        CarriageReturn(s);
        LineFeed(s);
    }
    if (b >= 32 && b <= 126) {
        s.term.attributeIndex = 0;
        WriteRun(s, std::span<const uint8_t>(&b, 1), kWindowsLatin1CodePage);
    } else {
        const uint8_t shown[3] = {uint8_t(text::kHexDigits[b >> 4]), uint8_t(text::kHexDigits[b & 15]), ' '};
        s.term.attributeIndex = 4;
        WriteRun(s, shown, kWindowsLatin1CodePage);
    }
    s.term.attributeIndex = savedIndex;
}

// Parameter and intermediate bytes (32-63) of a control sequence, taken
// straight from the input within the sequence bound; returns where they end.
std::size_t TakeParameterBytes(Interpreter& in, std::span<const uint8_t> data, std::size_t i, bool strip) {
    while (i < data.size() && in.seqLen < kSequenceBufferSize) {
        const uint8_t c = strip ? uint8_t(data[i] & 0x7F) : data[i];
        if (c < 32 || c > 63) break;
        in.seq[in.seqLen++] = c;
        ++i;
    }
    return i;
}

// 0x9C ends a control string unless the host's bytes are read as a
// multi-byte set (UTF-8), where it is part of a character.
bool EndsOsc8Bit(const Interpreter& in) { return !(in.hostCharsets && in.charsets.gr == kSetMultiByte); }

// Bytes that end or break off an operating system command, or may start
// its terminator.
bool IsOscStop(const Interpreter& in, uint8_t b) {
    return b == BEL || b == ESC || b == CAN || b == SUB || (b == ST8 && EndsOsc8Bit(in));
}

// A byte of the command's text: kept within the bound; C0 controls and DEL
// inside the string do nothing.
void KeepOscByte(Interpreter& in, uint8_t b) {
    if (b >= 32 && b != 127 && in.oscText.size() < kMaxOscText) in.oscText += char(b);
}

void EndOsc(Interpreter& in, bool finished) {
    in.continuation = Continuation::None;
    std::string text;
    text.swap(in.oscText);
    if (!finished) return;
    ScanMatch m;
    m.token = uint16_t(Token::OSC_STRING);
    DispatchText(in, m, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                 Continuation::OscString);
}

// One byte of an operating system command. It ends at BEL or the string
// terminator (ESC \ or 0x9C) however long it is; CAN and SUB abandon it, and
// so does ESC with anything but "\", which then starts a sequence: false,
// b is read as the byte after that ESC.
bool OscStringByte(Interpreter& in, uint8_t b) {
    const bool afterEsc = in.seqLen == 1;
    in.seqLen = 0;
    if (afterEsc && b != '\\') {
        EndOsc(in, false);
        in.seq[0] = ESC;
        in.seqLen = 1;
        return false;
    }
    if (afterEsc || b == BEL || (b == ST8 && EndsOsc8Bit(in))) {
        EndOsc(in, true);
    } else if (b == CAN || b == SUB) {
        EndOsc(in, false);
    } else if (b == ESC) {
        in.seq[0] = ESC;
        in.seqLen = 1;
    } else {
        KeepOscByte(in, b);
    }
    return true;
}

// The text of an operating system command, taken as a run up to the first
// byte that may end it; returns where the run ends.
std::size_t TakeOscText(Interpreter& in, std::span<const uint8_t> data, std::size_t i, bool strip) {
    for (; i < data.size(); ++i) {
        const uint8_t c = strip ? uint8_t(data[i] & 0x7F) : data[i];
        if (IsOscStop(in, c)) break;
        KeepOscByte(in, c);
    }
    return i;
}

#if !defined(__SSE2__)
// Whether all eight bytes at p are 32-126: a byte below 32 borrows into
// its top bit when 32 is taken from each, one above 126 carries into it
// when 1 is added; bytes with the top bit set are neither.
bool AllPrintableAscii(const uint8_t* p) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kTops = 0x8080808080808080ull;
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    const uint64_t below = (w - kOnes * 32) & ~w & kTops;
    const uint64_t above = ((w + kOnes * 1) | w) & kTops;
    return (below | above) == 0;
}
#endif

// Where the printable ASCII (32-126) from j on ends, at most at end:
// sixteen bytes at a time where the machine has vectors of them (a byte of
// 128 and above is negative to the signed compare), else eight.
std::size_t PrintableAsciiEnd(const uint8_t* d, std::size_t j, std::size_t end) {
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(32 - 1), above = _mm_set1_epi8(126 + 1);
    for (; j + 16 <= end; j += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j));
        const int ok = _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above)));
        if (ok != 0xFFFF) return j + std::size_t(__builtin_ctz(unsigned(~ok)));
    }
#else
    for (; j + 8 <= end && AllPrintableAscii(d + j); j += 8) {}
#endif
    while (j < end && d[j] >= 32 && d[j] <= 126) ++j;
    return j;
}

// A printable byte that no fast path took.
void SinglePrintable(Interpreter& in, uint8_t b) {
    if (in.feedPrintables && in.onPrintable) in.onPrintable(char(b));
    if (!in.waitFor.empty() && WaitForMatches(in)) {
        in.waitFor.clear();
        in.waitMatched = true;
    }
    if (in.echoSuppression) return;
    WriteGraphic(in, b, 1);
    in.lastChar = b;
    in.haveLastChar = true;
}

// One piece of input as ProcessPiece works through it.
struct Piece {
    Interpreter& in;
    std::span<const uint8_t> data;
    uint8_t mask;  // 0x7F where the data is read as 7-bit
    // Without an awaited text, monitor mode, capture or a host character
    // set no byte needs looking at before the emulation; the modes are
    // looked at again after anything that may have changed them.
    bool plain = false;
    // Likewise for a host that speaks UTF-8: its text may go in runs.
    bool utf8 = false;
    ScanMatch m;  // the numeric reader's, which sets all of it

    bool Strip() const { return mask != 0xFF; }
    uint8_t At(std::size_t i) const { return uint8_t(data[i] & mask); }
    void LookAtModes() {
        const bool noWatch = in.waitFor.empty() && !in.monitor && !in.capture;
        plain = noWatch && !in.hostCharsets;
        utf8 = noWatch && in.hostCharsets && in.hostCharset == charset::kUtf8 && !Strip();
    }
    // Whether the input must be looked at again before the next byte: bytes
    // were given back, a handler may have read input itself, or the step
    // must stop.
    bool MustReturn() const {
        return in.handedOff || in.stopRequested || in.waitMatched || !in.giveBack.empty();
    }
    void SetBytesWaiting(std::size_t from) {
        in.screen->bytesWaiting = int(std::min<std::size_t>(data.size() - from, 1 << 20));
    }
};

enum class Step : uint8_t { Next, Return, NotTaken };

// The modes that look at a byte before the emulation: an awaited text,
// monitor mode, capture and a host character set.
Step SpecialModeByte(Piece& p, uint8_t b, std::size_t& i) {
    Interpreter& in = p.in;
    if (!in.waitFor.empty()) RememberHistory(in, b);
    if (in.monitor) {
        MonitorByte(in, b);
        ++i;
        return Step::Next;
    }
    if (in.capture && CaptureTakesByte(in, b)) {
        ++i;
        return Step::Next;
    }
    if (!TakesHostCharsetByte(in, b)) return Step::NotTaken;
    HostCharsetByte(in, b);
    ++i;
    if (p.MustReturn()) return Step::Return;
    p.LookAtModes();
    return Step::Next;
}

// After a sequence's action: its parameter and intermediate bytes are taken
// straight from the input, within the sequence bound. The modes are turned
// on only between steps or by host functions, which hand off: plain input
// stays plain.
inline Step AfterAction(Piece& p, std::size_t& i) {
    Interpreter& in = p.in;
    if (in.seqLen >= 2 && in.continuation == Continuation::None && InControlString(in.tables, in.seq, in.seqLen))
        i = TakeParameterBytes(in, p.data, i, p.Strip());
    if (p.MustReturn()) return Step::Return;
    if (!p.plain) p.LookAtModes();
    return Step::Next;
}

// ESC and an introducer: the start of a control sequence. ESC [ <numbers>
// final, whole in this piece, is matched without collecting the bytes or
// trying the rows; otherwise ESC and its introducer go to the buffer at
// once, the parameters after them.
Step ControlSequenceStart(Piece& p, std::size_t& i) {
    Interpreter& in = p.in;
    ResumeHeldOutput(in);
    const uint8_t introducer = p.At(i + 1);
    std::size_t took = 0;
    if (introducer == '[' && (p.plain || !in.capture) &&
        (took = ScanNumericCsi(in.tables, p.data.subspan(i + 2), p.mask, p.m)) > 0) {
        i += 2 + took;
        in.screen->bytesWaiting = int(std::min<std::size_t>(p.data.size() - i + 1, 1 << 20));
        in.handedOff = false;
        Perform(in, p.m, {}, Continuation::None);
        return AfterAction(p, i);
    }
    in.seq[0] = ESC;
    in.seq[1] = introducer;
    in.seqLen = 2;
    i = TakeParameterBytes(in, p.data, i + 2, p.Strip());
    return Step::Next;
}

// Whether the byte at i starts a control sequence that ControlSequenceStart takes.
bool StartsControlSequence(const Piece& p, uint8_t b, std::size_t i) {
    const Interpreter& in = p.in;
    return b == ESC && in.seqLen == 0 && in.continuation == Continuation::None && i + 1 < p.data.size() &&
           (p.plain || (!in.monitor && in.waitFor.empty())) && in.tables.introducer[p.At(i + 1)];
}

// The line ends of plain text: their token's action at once, without the
// scanner; they hand nothing off, give nothing back and reply nothing. With
// echo suppression pending the dispatcher's rule for it decides instead.
bool LineEnd(Piece& p, uint8_t b) {
    Interpreter& in = p.in;
    // On the graphics screen a line end returns to the text: the dispatcher's way.
    if (b >= 32 || b == ESC || in.seqLen != 0 || in.continuation != Continuation::None || in.echoSuppression ||
        in.screen->graphicsShown)
        return false;
    const Token tok = Token(ControlToken(*in.descriptor, in.charsets.gl, b));
    if (tok != Token::CARRIAGE_RETURN && tok != Token::LINE_FEED) return false;
    ResumeHeldOutput(in);
    CancelPendingWrap(in, tok);
    const ActionHandler h = HandlerFor(in, tok);
    if (h == SharedLineFeed) {
        LineFeed(*in.screen);
        return true;
    }
    p.m.token = uint16_t(tok);
    p.m.params[0] = b;
    p.m.given = 0;
    p.m.intermediate = 0;
    p.m.row = -1;
    const Action a{in, *in.screen, in.screen->term, p.m, {}, Continuation::None, tok, b};
    if (h == SharedCarriageReturn) SharedCarriageReturn(a);
    else h(a);
    return true;
}

// A control byte, or a byte of a sequence or continuation in progress.
Step SequenceByte(Piece& p, uint8_t b, std::size_t& i) {
    Interpreter& in = p.in;
    if (in.continuation == Continuation::OscString && in.seqLen == 0 && p.plain && !IsOscStop(in, b)) {
        i = TakeOscText(in, p.data, i, p.Strip());
        return Step::Next;
    }
    p.SetBytesWaiting(i);
    in.handedOff = false;
    InterpretByte(in, b);
    ++i;
    return AfterAction(p, i);
}

// Printable ASCII is the same in code page 1252 and in UTF-16, and none of
// it is a line glyph: the bytes are the units. Returns where the run ends.
std::size_t AsciiRun(Piece& p, std::size_t i, std::size_t room) {
    Screen& s = *p.in.screen;
    const std::span<const uint8_t> data = p.data;
    const std::size_t n = data.size();
    const std::size_t end = std::min(n, i + room);
    std::size_t j = i + 1;
    std::span<const uint8_t> run;
    uint8_t stripped[256];
    if (!p.Strip()) {
        j = PrintableAsciiEnd(data.data(), j, end);
        run = data.subspan(i, j - i);
    } else {
        stripped[0] = p.At(i);
        for (; j < end && j - i < sizeof stripped; ++j) {
            const uint8_t c = p.At(j);
            if (c < 32 || c > 126) break;
            stripped[j - i] = c;
        }
        run = std::span<const uint8_t>(stripped, j - i);
    }
    s.bytesWaiting = int(std::min<std::size_t>(n - j, 1 << 20));
    if (s.term.insertMode) InsertForWriting(s, int(run.size()));
    WriteAscii(s, run);
    p.in.lastChar = run.back();
    p.in.haveLastChar = true;
    return j;
}

// Bytes of 160 and above, through the GR set, up to the first lower one.
std::size_t HighRun(Piece& p, std::size_t i, std::size_t room) {
    Interpreter& in = p.in;
    char16_t units[256];
    std::size_t j = i;
    const std::size_t end = std::min(p.data.size(), i + std::min<std::size_t>(room, 256));
    const uint8_t gr = in.charsets.gr;
    const uint8_t nat = in.charsets.national[in.charsets.grIndex & 3];
    for (uint8_t c; j < end && (c = p.At(j)) >= 160; ++j) units[j - i] = char16_t(MapGraphic(gr, nat, c));
    if (in.screen->term.insertMode) InsertForWriting(*in.screen, int(j - i));
    WriteUnits(*in.screen, std::u16string_view(units, j - i));
    in.lastChar = p.data[j - 1];
    in.haveLastChar = true;
    return j;
}

// Whether printable bytes may be written in runs: nothing about them needs
// looking at one by one. 0 when not, else the room left on the line. In
// line: it is asked before every run, and the call would cost more.
[[gnu::always_inline]] inline std::size_t RunRoom(const Piece& p) {
    const Interpreter& in = p.in;
    const TerminalState& t = in.screen->term;
    const int len = in.screen->buf.lineLength;
    const bool fast = (p.plain || (in.waitFor.empty() && !CaptureRunning(in))) && !in.feedPrintables &&
                      t.protectMode == 0 && in.echoSuppression == 0 && in.charsets.singleShift < 0 &&
                      t.cursorCol <= len;
    return fast ? std::size_t(len - t.cursorCol + 1) : 0;
}

// GL holds ASCII itself: printable ASCII bytes are their own characters.
bool AsciiInGl(const Interpreter& in) {
    const uint8_t gl = in.charsets.gl;
    return (gl == kSetAscii && in.charsets.glNational == 0) || gl == kSetWyseText;
}

// UTF-8 from a host that speaks it, from a lead byte on: whole characters
// and the ASCII between them decoded and written at once, as the host
// character set would give them a byte at a time. Returns where the run
// ends, or i when no run applies.
std::size_t Utf8TextRun(Piece& p, std::size_t i) {
    Interpreter& in = p.in;
    if (in.seqLen != 0 || in.continuation != Continuation::None || !in.hostCharsetPending.empty() ||
        in.charsets.gr != kSetMultiByte || !AsciiInGl(in))
        return i;
    const std::size_t room = std::min<std::size_t>(RunRoom(p), 256);
    if (room == 0) return i;
    char16_t units[256];
    const charset::Utf8Run run = charset::DecodeUtf8Run(*in.hostCharsets, p.data.subspan(i), units, room, true);
    if (run.units == 0) return i;
    Screen& s = *in.screen;
    const std::size_t j = i + run.bytes;
    s.bytesWaiting = int(std::min<std::size_t>(p.data.size() - j, 1 << 20));
    if (s.term.insertMode) {
        int cells = 0;  // a wide character takes two
        for (std::size_t k = 0; k < run.units; ++k) cells += CellsOf(s, units[k]);
        InsertChars(s, cells);
    }
    WriteUnits(s, std::u16string_view(units, run.units));
    // Only ASCII is kept as the character to repeat, as one at a time.
    if (run.lastAscii >= 0) {
        in.lastChar = uint8_t(run.lastAscii);
        in.haveLastChar = true;
    }
    return j;
}

// A run of printable bytes written at once where nothing about them needs
// looking at one by one; returns where it ends, or i when no run applies.
std::size_t PrintableRun(Piece& p, uint8_t b, std::size_t i) {
    Interpreter& in = p.in;
    const std::size_t room = RunRoom(p);
    if (room == 0) return i;
    const uint8_t gl = in.charsets.gl;
    const bool asciiGl = AsciiInGl(in);
    if (b < 127 && asciiGl) return AsciiRun(p, i, room);
    if (b < 159 && gl != kSetAscii && gl != kSetWyseText) {
        // The same byte repeated (a line of a box, say) is one write.
        std::size_t j = i + 1;
        while (j < p.data.size() && j - i < room && p.data[j] == p.data[i]) ++j;
        WriteGraphic(in, b, int(j - i));
        in.lastChar = b;
        in.haveLastChar = true;
        return j;
    }
    if (b >= 160) return HighRun(p, i, room);
    return i;
}

// Handles the bytes of one piece of input; returns how many it took. It
// returns early when the input must be looked at again.
std::size_t ProcessPiece(Interpreter& in, std::span<const uint8_t> data) {
    const bool strip = !in.descriptor->eightBitData || in.config.sevenBit;
    Piece p{in, data, uint8_t(strip ? 0x7F : 0xFF)};
    p.LookAtModes();
    const bool vt = in.emulationFamily == kEmulationVt;
    std::size_t i = 0;
    while (i < data.size()) {
        const uint8_t b = p.At(i);
        if (b == 0 && in.config.ignoreNul) {
            ++i;
            continue;
        }
        if (p.utf8 && b >= 0xC2) {
            if (const std::size_t j = Utf8TextRun(p, i); j > i) {
                i = j;
                continue;
            }
        }
        if (!p.plain) {
            const Step step = SpecialModeByte(p, b, i);
            if (step == Step::Return) return i;
            if (step == Step::Next) continue;
        }
        if (StartsControlSequence(p, b, i)) {
            if (ControlSequenceStart(p, i) == Step::Return) return i;
            continue;
        }
        if (LineEnd(p, b)) {
            ++i;
            continue;
        }
        if (in.seqLen > 0 || in.continuation != Continuation::None || b < 32 || b == 127 ||
            (vt && IsEightBitControl(b))) {
            if (SequenceByte(p, b, i) == Step::Return) return i;
            continue;
        }
        if (const std::size_t j = PrintableRun(p, b, i); j > i) {
            i = j;
            continue;
        }
        SinglePrintable(in, b);
        ++i;
        if (in.waitMatched) return i;
        p.LookAtModes();
    }
    return i;
}

// Device control strings without an action of their own: their data goes
// to the handler, only the last byte is kept to see the terminator. False
// when the byte is to be read as the start of a sequence.
bool DiscardStringByte(Interpreter& in, uint8_t b) {
    const bool afterEsc = in.seqLen == 1 && in.seq[0] == ESC;
    if (b == ST8 || (afterEsc && b == '\\') || b == CAN || b == SUB) {
        // The terminator ends the string; CAN and SUB abandon it.
        in.continuation = Continuation::None;
        in.seqLen = 0;
        if (in.host) in.host->ControlStringEnd(in);
        return true;
    }
    if (afterEsc) {
        // ESC and anything but "\\" ends the string and starts a sequence.
        in.continuation = Continuation::None;
        if (in.host) in.host->ControlStringEnd(in);
        return false;
    }
    if (b != ESC && in.host) in.host->ControlStringData(in, std::span<const uint8_t>(&b, 1));
    in.seq[0] = b;
    in.seqLen = b == ESC ? 1 : 0;
    return true;
}

// A C0 control inside a control sequence is performed at once and the
// sequence goes on; DEL is ignored; ESC restarts the sequence (false: it is
// read as the start of one), CAN and SUB abandon it.
bool ControlInSequence(Interpreter& in, uint8_t b) {
    if (b == 127) return true;
    if (b == ESC || b == CAN || b == SUB) {
        in.seqLen = 0;
        return b != ESC;
    }
    ScanMatch m;
    m.token = in.descriptor->controlTokens[b];
    m.params[0] = b;
    if (m.token != kNotAControl) Dispatch(in, m);
    return true;
}

// Bytes that match no row: a continuation ends, an ESC among them starts a
// sequence again, and a sequence that did not start with ESC (CAN B 0 0)
// gives its other bytes back to the input.
void DropSequence(Interpreter& in) {
    if (in.continuation != Continuation::None) {
        in.continuation = Continuation::None;
        in.seqLen = 0;
        return;
    }
    // A device control string that no row knows (its final came) is read
    // to its terminator all the same, so that none of its data shows.
    if (in.emulationFamily == kEmulationVt && in.seqLen >= 3 && in.seq[0] == ESC && in.seq[1] == 'P' &&
        in.seq[in.seqLen - 1] >= 64 && in.seq[in.seqLen - 1] <= 126) {
        in.seqLen = 0;
        in.continuation = Continuation::DiscardString;
        return;
    }
    if (in.seqLen > 1 && in.seq[in.seqLen - 1] == ESC) {
        in.seq[0] = ESC;
        in.seqLen = 1;
        return;
    }
    if (in.seq[0] != ESC && in.seqLen > 1)
        in.giveBack.append(reinterpret_cast<const char*>(in.seq + 1), in.seqLen - 1);
    in.seqLen = 0;
}

}  // namespace

void InitInterpreter(Interpreter& in, Screen& screen, HostInput* input, ReplySink* replies,
                     HostFunctions* host) {
    in.screen = &screen;
    in.input = input;
    in.replies = replies;
    in.host = host;
    SelectTerminalType(in, "VT220", true);
}

std::size_t ReceiveStep(Interpreter& in, const std::function<bool()>& stop) {
    ScreenUpdate update(*in.screen);
    in.stopRequested = false;
    in.waitMatched = false;
    std::size_t total = 0;
    while (!in.stopRequested && !in.waitMatched) {
        if (!in.giveBack.empty()) {
            std::string again;
            again.swap(in.giveBack);
            MemoryInput replay(std::span<const uint8_t>(
                reinterpret_cast<const uint8_t*>(again.data()), again.size()));
            HostInput* saved = in.input;
            in.input = &replay;
            while (!replay.Done() && in.giveBack.empty() && !in.stopRequested) {
                auto piece = replay.Peek();
                replay.Consume(ProcessPiece(in, piece));
            }
            in.input = saved;
            // What the replayed bytes did not take goes back in front.
            auto rest = replay.Peek();
            in.giveBack.insert(in.giveBack.end(), rest.begin(), rest.end());
            continue;
        }
        if (!in.input) break;
        auto data = in.input->Peek();
        if (data.empty()) break;
        const std::size_t used = ProcessPiece(in, data);
        in.input->Consume(used);
        total += used;
        if (stop && stop()) break;
    }
    in.screen->bytesWaiting = 0;
    return total;
}

void InterpretByte(Interpreter& in, uint8_t b) {
    ResumeHeldOutput(in);
    if (in.continuation == Continuation::OscString && OscStringByte(in, b)) return;
    if (in.continuation == Continuation::DiscardString && DiscardStringByte(in, b)) return;
    if (in.continuation == Continuation::None && in.seqLen >= 2 && (b < 32 || b == 127) &&
        InControlString(in.tables, in.seq, in.seqLen) && ControlInSequence(in, b))
        return;
    if (in.continuation == Continuation::None && in.seqLen < 2 &&
        ((in.seqLen == 0 && b == ESC) || (in.seqLen == 1 && in.seq[0] == ESC && in.tables.introducer[b]))) {
        // A lone ESC, or ESC and an introducer: always a sequence to go on with.
        in.seq[in.seqLen++] = b;
        return;
    }
    if (in.seqLen == 0 && in.continuation == Continuation::None &&
        in.emulationFamily == kEmulationVt && IsEightBitControl(b)) {
        in.seq[0] = ESC;
        in.seq[1] = uint8_t(b - 64);
        in.seqLen = 2;
    } else {
        if (in.seqLen >= kSequenceBufferSize) {
            // Too long for any sequence: drop it and this byte.
            in.seqLen = 0;
            in.continuation = Continuation::None;
            return;
        }
        in.seq[in.seqLen++] = b;
    }
    ScanMatch m;
    const ScanStatus st = Scan(in.tables, Context(in), in.seq, in.seqLen, m);
    if (st == ScanStatus::NeedMore) return;
    if (st == ScanStatus::NoMatch) return DropSequence(in);
    const int len = in.seqLen;
    if (m.row >= 0 && m.consumed < len)
        in.giveBack.append(reinterpret_cast<const char*>(in.seq + m.consumed), len - m.consumed);
    // The text must outlive the buffer, which the action may reuse.
    uint8_t copy[kSequenceBufferSize];
    if (m.textLength > 0 && m.textStart + m.textLength <= len)
        std::memcpy(copy + m.textStart, in.seq + m.textStart, size_t(m.textLength));
    const Continuation was = in.continuation;
    in.seqLen = 0;
    in.continuation = Continuation::None;
    std::span<const uint8_t> text;
    if (m.textLength > 0 && m.textStart + m.textLength <= len)
        text = std::span<const uint8_t>(copy + m.textStart, m.textLength);
    if (was == Continuation::Designation) m.token = uint16_t(in.pendingDesignation);
    DispatchText(in, m, text, was);
}

void WriteGraphic(Interpreter& in, uint8_t b, int count) {
    Screen& s = *in.screen;
    CharsetState& cs = in.charsets;
    uint8_t code, national;
    if (cs.singleShift >= 0) {
        code = cs.g[cs.singleShift & 3];
        national = cs.national[cs.singleShift & 3];
        cs.singleShift = -1;
    } else if (b < 128) {
        code = cs.gl;
        national = cs.glNational;
    } else {
        code = cs.gr;
        national = cs.national[cs.grIndex & 3];
    }
    const char16_t unit = char16_t(MapGraphic(code, national, b));
    if (code == kSetN7900Graphics) {
        const int combination = N7900GraphicsCombination(b);
        if (combination >= 0) s.term.attributeIndex = combination;
    }
    const int limit = s.buf.rows * s.buf.lineLength;
    count = std::clamp(count, 1, limit);
    if (CaptureRunning(in)) CaptureGraphic(in, b, unit, count);
    if (s.term.insertMode) InsertForWriting(s, std::min(count, s.buf.lineLength));
    char16_t units[256];
    std::fill_n(units, std::min(count, 256), unit);
    while (count > 0) {
        const int k = std::min(count, 256);
        WriteUnits(s, std::u16string_view(units, k));
        count -= k;
    }
}

void Reply(Interpreter& in, std::string_view text) {
    SendReplyNow(in, ReplyPiece(in, text));
}

namespace detail {

void SendReplyNow(Interpreter& in, std::string_view bytes) {
    if (bytes.empty()) return;
    if (!in.replies || !in.replies->SendReply(bytes)) ++in.failedReplies;
    // Monitor mode shows what is sent as well as what is received.
    if (in.monitor)
        for (char c : bytes) MonitorByte(in, uint8_t(c));
}

}  // namespace detail

namespace detail {

std::string ReplyPiece(const Interpreter& in, std::string_view text) {
    std::string out(text);
    if (in.replies8Bit && out.size() >= 2 && uint8_t(out[0]) == ESC) {
        const char c = out[1];
        const char eight = c == '[' ? char(0x9B) : c == 'P' ? char(0x90) : c == '\\' ? char(0x9C) : 0;
        if (eight) out.replace(0, 2, 1, eight);
    }
    return out;
}

}  // namespace detail

}  // namespace qw::engine
