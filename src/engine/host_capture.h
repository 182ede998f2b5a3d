#pragma once
// Capture of host data: what the host shows (formatted) or what it sends
// (raw), one line at a time, to the command language's output file, the
// printer or a capture file. The interpreter feeds it while it runs.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/interpreter.h"

namespace qw::engine {

enum class CaptureMode : uint8_t { kFormatted = 0, kRawAll = 1, kRawExceptEscapes = 2 };

struct CaptureState {
    // 0 off; 1 the output file; 2 the printer; 3 a capture file.
    uint8_t destination = 0;
    CaptureMode mode = CaptureMode::kFormatted;
    // Formatted: the row being captured (0 none) and its text by column.
    int row = 0;
    std::u16string line;
    // Raw: the bytes since the last line end.
    std::string raw;
    // Raw "All": inside an escape sequence (1 after ESC, 2 in its parameters).
    uint8_t escape = 0;
    // Where a finished line goes: formatted text without its line end (the
    // destination adds CR LF), or raw bytes as they came, line ends
    // included. False: the write failed.
    std::function<bool(std::u16string_view)> passText;
    std::function<bool(std::string_view)> passBytes;
    // A write failed: capture has been turned off.
    std::function<void()> failed;
};

// Longest line kept before it is passed on anyway.
inline constexpr std::size_t kMaxCaptureLine = 4096;

// True while capture runs (the interpreter then takes its slow paths).
inline bool CaptureRunning(const Interpreter& in) { return in.capture && in.capture->destination != 0; }

// The receive step offers every byte before interpreting it: true when
// capture took the byte (a raw-mode control shown as a blank).
bool CaptureTakesByte(Interpreter& in, uint8_t b);
// A graphic byte (and its Unicode unit) about to be written `count` times.
void CaptureGraphic(Interpreter& in, uint8_t b, char16_t unit, int count);
// Passes on what is held (capture ends or changes).
void FlushCapture(Interpreter& in);
// Starts (destination 1-3) or stops (0) capture.
void SetCapture(Interpreter& in, uint8_t destination, CaptureMode mode);

}  // namespace qw::engine
