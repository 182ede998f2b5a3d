#pragma once
// The text of the "Printer Debug" window: one line per decision of the
// print stream, each ended with CR LF. The window shows `text` and keeps its
// caret at the end; its stop button turns debug printing off.
#include <cstddef>
#include <string>
#include <string_view>

namespace qw::print {

inline constexpr const char* kPrinterDebugTitle = "Printer Debug";

struct PrinterDebug {
    bool enabled = false;    // "Debug printing"
    std::string text;
    std::size_t limit = 256 * 1024;  // oldest lines go first beyond this

    // Appends a line when debugging is on, or always when `always` (failures
    // are kept for the window whatever the switch says).
    void Add(std::string_view line, bool always = false);
};

}  // namespace qw::print
