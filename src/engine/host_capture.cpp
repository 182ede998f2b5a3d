#include "engine/host_capture.h"

#include "engine/interpreter.h"
#include "engine/screen_buffer.h"

namespace qw::engine {

namespace {

void TurnOff(CaptureState& c) {
    c.destination = 0;
    c.line.clear();
    c.raw.clear();
    c.row = 0;
    c.escape = 0;
    if (c.failed) c.failed();
}

void PassLine(CaptureState& c) {
    std::u16string text;
    text.swap(c.line);
    c.row = 0;
    if (c.passText && !c.passText(text)) TurnOff(c);
}

void PassRaw(CaptureState& c) {
    std::string bytes;
    bytes.swap(c.raw);
    if (!bytes.empty() && c.passBytes && !c.passBytes(bytes)) TurnOff(c);
}

void AddRaw(CaptureState& c, uint8_t b) {
    c.raw += char(b);
    if (c.raw.size() >= kMaxCaptureLine) PassRaw(c);
}

// The byte is captured and a blank stands for it on the screen.
bool Blank(Interpreter& in, CaptureState& c, uint8_t b) {
    AddRaw(c, b);
    WriteUnits(*in.screen, std::u16string_view(u" ", 1));
    return true;
}

}  // namespace

bool CaptureTakesByte(Interpreter& in, uint8_t b) {
    CaptureState& c = *in.capture;
    if (c.destination == 0) return false;
    const bool collecting = in.seqLen > 0 || in.continuation != Continuation::None;
    const uint16_t tok = b < 32 ? in.descriptor->controlTokens[b] : kNotAControl;
    const bool lineFeed = !collecting && tok == uint16_t(Token::LINE_FEED);
    switch (c.mode) {
    case CaptureMode::kFormatted:
        if (lineFeed) PassLine(c);
        return false;
    case CaptureMode::kRawAll:
        if (c.escape) {
            // An escape sequence runs to its final byte, all of it captured.
            if (c.escape == 1 && b == '[') c.escape = 2;
            else if (c.escape == 1 && b >= 0x20 && b <= 0x2F) c.escape = 1;
            else if (c.escape == 2 && b >= 0x20 && b <= 0x3F) c.escape = 2;
            else c.escape = 0;
            return Blank(in, c, b);
        }
        if (collecting) return false;
        if (b == '\r' || b == '\n') {
            AddRaw(c, b);
            PassRaw(c);
            return false;
        }
        if (b == 0x1B) {
            c.escape = 1;
            return Blank(in, c, b);
        }
        if (b < 32 || b == 127) return Blank(in, c, b);
        return false;
    case CaptureMode::kRawExceptEscapes:
        if (collecting || b == 0x1B || b == '\r') return false;
        if (lineFeed) {
            c.raw += "\r\n";
            PassRaw(c);
            return false;
        }
        if (b < 32 || b == 127) return Blank(in, c, b);
        return false;
    }
    return false;
}

void CaptureGraphic(Interpreter& in, uint8_t b, char16_t unit, int count) {
    CaptureState& c = *in.capture;
    if (c.mode != CaptureMode::kFormatted) {
        for (int i = 0; i < count && c.destination; ++i) AddRaw(c, b);
        return;
    }
    const Screen& s = *in.screen;
    const TerminalState& t = s.term;
    int col = t.cursorCol, row = t.cursorRow;
    if (col > s.buf.lineLength) {
        // A pending wrap: the line is done before the character starts the
        // next row (the same row when the screen scrolls under it).
        if (t.wrapMode != WrapMode::NoWrap) {
            PassLine(c);
            col = 1;
            if (row != t.bottomMargin && row < s.buf.rows) ++row;
        } else {
            col = s.buf.lineLength;
        }
    }
    if (c.row != 0 && c.row != row) PassLine(c);
    if (c.destination == 0) return;
    c.row = row;
    const std::size_t at = std::size_t(col - 1);
    const std::size_t end = std::min<std::size_t>(at + std::size_t(count), kMaxCaptureLine);
    if (c.line.size() < end) c.line.resize(end, u' ');
    for (std::size_t i = at; i < end; ++i) c.line[i] = unit;
}

void FlushCapture(Interpreter& in) {
    if (!CaptureRunning(in)) return;
    CaptureState& c = *in.capture;
    if (c.mode == CaptureMode::kFormatted) {
        if (c.row != 0 || !c.line.empty()) PassLine(c);
    } else {
        PassRaw(c);
    }
}

void SetCapture(Interpreter& in, uint8_t destination, CaptureMode mode) {
    if (!in.capture) return;
    FlushCapture(in);
    CaptureState& c = *in.capture;
    c.destination = destination <= 3 ? destination : 0;
    c.mode = mode;
    c.line.clear();
    c.raw.clear();
    c.row = 0;
    c.escape = 0;
}

}  // namespace qw::engine
