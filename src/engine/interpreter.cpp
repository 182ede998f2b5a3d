#include "engine/interpreter.h"

#include <algorithm>
#include <cstring>

#include "engine/ansi_sgr.h"
#include "engine/charsets.h"
#include "engine/host_capture.h"
#include "engine/host_charset.h"
#include "engine/interpreter_internal.h"
#include "text/case.h"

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
        static const char kHex[] = "0123456789ABCDEF";
        const uint8_t text[3] = {uint8_t(kHex[b >> 4]), uint8_t(kHex[b & 15]), ' '};
        s.term.attributeIndex = 4;
        WriteRun(s, text, kWindowsLatin1CodePage);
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

// Handles the bytes of one piece of input; returns how many it took. It
// returns early when the input must be looked at again: bytes were given
// back, a handler may have read input itself, or the step must stop.
std::size_t ProcessPiece(Interpreter& in, std::span<const uint8_t> data) {
    Screen& s = *in.screen;
    const bool strip = !in.descriptor->eightBitData || in.config.sevenBit;
    const bool vt = in.emulationFamily == kEmulationVt;
    const std::size_t n = data.size();
    // Without an awaited text, monitor mode, capture or a host character
    // set no byte needs looking at before the emulation; the modes are
    // looked at again after anything that may have changed them.
    auto noSpecialMode = [&in] { return in.waitFor.empty() && !in.monitor && !in.capture && !in.hostCharsets; };
    bool plain = noSpecialMode();
    ScanMatch m;  // the numeric reader's, which sets all of it
    std::size_t i = 0;
    while (i < n) {
        uint8_t b = data[i];
        if (strip) b &= 0x7F;
        if (b == 0 && in.config.ignoreNul) {
            ++i;
            continue;
        }
        if (!plain) {
            if (!in.waitFor.empty()) RememberHistory(in, b);
            if (in.monitor) {
                MonitorByte(in, b);
                ++i;
                continue;
            }
            if (in.capture && CaptureTakesByte(in, b)) {
                ++i;
                continue;
            }
            if (TakesHostCharsetByte(in, b)) {
                HostCharsetByte(in, b);
                ++i;
                if (!in.giveBack.empty() || in.handedOff || in.stopRequested || in.waitMatched) return i;
                plain = noSpecialMode();
                continue;
            }
        }
        if (b == ESC && in.seqLen == 0 && in.continuation == Continuation::None && i + 1 < n &&
            (plain || (!in.monitor && in.waitFor.empty())) &&
            in.tables.introducer[data[i + 1] & (strip ? 0x7F : 0xFF)]) {
            // The start of a control sequence: ESC and its introducer go to
            // the buffer at once, the parameters below.
            ResumeHeldOutput(in);
            const uint8_t mask = strip ? 0x7F : 0xFF;
            const uint8_t introducer = uint8_t(data[i + 1] & mask);
            // ESC [ <numbers> final, whole in this piece: the match without
            // collecting the bytes or trying the rows.
            std::size_t took = 0;
            if (introducer == '[' && (plain || !in.capture) &&
                (took = ScanNumericCsi(in.tables, data.subspan(i + 2), mask, m)) > 0) {
                i += 2 + took;
                s.bytesWaiting = int(std::min<std::size_t>(n - i + 1, 1 << 20));
                in.handedOff = false;
                if (m.token == uint16_t(Token::SGR) && in.emulationFamily != kEmulationOther && in.reply.empty()) {
                    // Renditions, the most frequent sequence of all, go
                    // straight to their action, as the dispatch would take
                    // them: they end echo suppression and send nothing.
                    in.echoSuppression = 0;
                    SelectGraphicRendition(in, m);
                    continue;
                }
                DispatchText(in, m, {}, Continuation::None);
                if (in.seqLen >= 2 && in.continuation == Continuation::None &&
                    InControlString(in.tables, in.seq, in.seqLen)) {
                    i = TakeParameterBytes(in, data, i, strip);
                }
                if (in.handedOff || in.stopRequested || in.waitMatched || !in.giveBack.empty()) return i;
                plain = noSpecialMode();
                continue;
            }
            in.seq[0] = ESC;
            in.seq[1] = introducer;
            in.seqLen = 2;
            i += 2;
            i = TakeParameterBytes(in, data, i, strip);
            continue;
        }
        if ((b == '\r' || b == '\n') && in.seqLen == 0 && in.continuation == Continuation::None &&
            in.echoSuppression == 0 && in.charsets.gl != kSetControlDisplay &&
            in.charsets.gl != kSetOemHighScoansi) {
            // The line ends of plain text, as their tokens would do them.
            const uint16_t tok = in.descriptor->controlTokens[b];
            const bool cr = tok == uint16_t(Token::CARRIAGE_RETURN) && !in.config.autoLineFeed &&
                            !in.config.crHandshake;
            if (cr || tok == uint16_t(Token::LINE_FEED)) {
                ResumeHeldOutput(in);
                if (cr) CarriageReturn(s);
                else LineFeed(s);
                ++i;
                continue;
            }
        }
        if (in.seqLen > 0 || in.continuation != Continuation::None || b < 32 || b == 127 ||
            (vt && IsEightBitControl(b))) {
            if (in.continuation == Continuation::OscString && in.seqLen == 0 && plain && !IsOscStop(in, b)) {
                i = TakeOscText(in, data, i, strip);
                continue;
            }
            s.bytesWaiting = int(std::min<std::size_t>(n - i, 1 << 20));
            in.handedOff = false;
            InterpretByte(in, b);
            ++i;
            // Parameter and intermediate bytes of a control sequence are
            // taken straight from the input, within the sequence bound.
            if (in.seqLen >= 2 && in.continuation == Continuation::None &&
                InControlString(in.tables, in.seq, in.seqLen)) {
                i = TakeParameterBytes(in, data, i, strip);
            }
            if (in.handedOff || in.stopRequested || in.waitMatched || !in.giveBack.empty())
                return i;
            plain = noSpecialMode();
            continue;
        }
        // Printable.
        const TerminalState& t = s.term;
        const int len = s.buf.lineLength;
        const bool fast = (plain || (in.waitFor.empty() && !CaptureRunning(in))) && !in.feedPrintables && t.protectMode == 0 &&
                          in.echoSuppression == 0 && in.charsets.singleShift < 0 &&
                          t.cursorCol <= len;
        if (fast) {
            const std::size_t room = std::size_t(len - t.cursorCol + 1);
            const uint8_t gl = in.charsets.gl;
            if (b < 127 && ((gl == kSetAscii && in.charsets.glNational == 0) || gl == kSetWyseText)) {
                // Printable ASCII is the same in code page 1252 and in UTF-16,
                // and none of it is a line glyph: the bytes are the units.
                const std::size_t end = std::min(n, i + room);
                std::size_t j = i + 1;
                std::span<const uint8_t> run;
                uint8_t stripped[256];
                if (!strip) {
                    // Byte by byte for the short runs between sequences,
                    // eight at a time once the run is longer.
                    const std::size_t head = std::min(end, i + 8);
                    while (j < head && data[j] >= 32 && data[j] <= 126) ++j;
                    if (j == head) {
                        for (; j + 8 <= end && AllPrintableAscii(data.data() + j); j += 8) {}
                        while (j < end && data[j] >= 32 && data[j] <= 126) ++j;
                    }
                    run = data.subspan(i, j - i);
                } else {
                    stripped[0] = b;
                    for (; j < end && j - i < sizeof stripped; ++j) {
                        const uint8_t c = data[j] & 0x7F;
                        if (c < 32 || c > 126) break;
                        stripped[j - i] = c;
                    }
                    run = std::span<const uint8_t>(stripped, j - i);
                }
                s.bytesWaiting = int(std::min<std::size_t>(n - j, 1 << 20));
                if (t.insertMode) InsertChars(s, int(run.size()));
                WriteAscii(s, run);
                in.lastChar = run.back();
                in.haveLastChar = true;
                i = j;
                continue;
            }
            if (b < 159 && gl != kSetAscii && gl != kSetWyseText) {
                std::size_t j = i + 1;
                while (j < n && j - i < room && data[j] == data[i]) ++j;
                WriteGraphic(in, b, int(j - i));
                in.lastChar = b;
                in.haveLastChar = true;
                i = j;
                continue;
            }
            if (b >= 160) {
                char16_t units[256];
                std::size_t j = i;
                const std::size_t end = std::min(n, i + std::min<std::size_t>(room, 256));
                const uint8_t gr = in.charsets.gr;
                const uint8_t nat = in.charsets.national[in.charsets.grIndex & 3];
                while (j < end) {
                    uint8_t c = data[j];
                    if (strip) c &= 0x7F;
                    if (c < 160) break;
                    units[j - i] = char16_t(MapGraphic(gr, nat, c));
                    ++j;
                }
                if (t.insertMode) InsertChars(s, int(j - i));
                WriteUnits(s, std::u16string_view(units, j - i));
                in.lastChar = data[j - 1];
                in.haveLastChar = true;
                i = j;
                continue;
            }
        }
        SinglePrintable(in, b);
        ++i;
        if (in.waitMatched) return i;
        plain = noSpecialMode();
    }
    return i;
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
    // Device control strings without an action of their own: their data
    // goes to the handler, only the last byte is kept to see the terminator.
    if (in.continuation == Continuation::DiscardString) {
        const bool afterEsc = in.seqLen == 1 && in.seq[0] == ESC;
        if (b == 0x9C || (afterEsc && b == '\\') || b == 24 || b == 26) {
            // The terminator ends the string; CAN and SUB abandon it.
            in.continuation = Continuation::None;
            in.seqLen = 0;
            return;
        }
        if (afterEsc) {
            // ESC and anything but "\\" ends the string and starts a sequence.
            in.continuation = Continuation::None;
        } else {
            if (b != ESC && in.host) in.host->ControlStringData(in, std::span<const uint8_t>(&b, 1));
            in.seq[0] = b;
            in.seqLen = b == ESC ? 1 : 0;
            return;
        }
    }
    // A C0 control inside a control sequence is performed at once and the
    // sequence goes on; ESC restarts it, CAN and SUB abandon it.
    if (in.continuation == Continuation::None && in.seqLen >= 2 &&
        InControlString(in.tables, in.seq, in.seqLen) && (b < 32 || b == 127)) {
        if (b == 127) return;
        if (b == ESC || b == 24 || b == 26) {
            in.seqLen = 0;
            if (b != ESC) return;
        } else {
            ScanMatch m;
            m.token = in.descriptor->controlTokens[b];
            m.params[0] = b;
            if (m.token != kNotAControl) Dispatch(in, m);
            return;
        }
    }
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
    if (st == ScanStatus::NoMatch) {
        if (in.continuation != Continuation::None) {
            in.continuation = Continuation::None;
            in.seqLen = 0;
            return;
        }
        if (in.seqLen > 1 && in.seq[in.seqLen - 1] == ESC) {
            in.seq[0] = ESC;
            in.seqLen = 1;
            return;
        }
        // A sequence that did not start with ESC (CAN B 0 0) gives its
        // other bytes back to the input.
        if (in.seq[0] != ESC && in.seqLen > 1)
            in.giveBack.append(reinterpret_cast<const char*>(in.seq + 1), in.seqLen - 1);
        in.seqLen = 0;
        return;
    }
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
    if (s.term.insertMode) InsertChars(s, std::min(count, s.buf.lineLength));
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
