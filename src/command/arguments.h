#pragma once
// The argument readers every command uses. They read from one command line
// and move a position through it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qw::command {

struct Region {
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;  // first/last column, first/last row
    bool whole = false;                  // the argument was empty: the whole screen
};

class ArgReader {
public:
    explicit ArgReader(std::string line, size_t position = 0) : line_(std::move(line)), pos_(position) {}

    const std::string& Line() const { return line_; }
    size_t Position() const { return pos_; }
    bool AtEnd() const;

    // The next argument: blanks (0x20 only) are skipped; a double quote runs
    // to the next double quote (or the end), the quotes dropped; otherwise to
    // the next blank.
    std::string NextWord();
    // Everything after the position; one pair of enclosing quotes is dropped.
    std::string RestOfLine(bool skipLeadingBlanks = true, bool trimTrailingBlanks = true);
    // OFF/OF -> 0; empty or ON -> 1; a beginning of TOGGLE or SWITCH inverts
    // `current`; anything else -> nullopt (invalid parameter).
    std::optional<bool> Switch(bool current);
    // Exactly one character (its code) or the two bytes 0x00 b (256 + b).
    std::optional<uint16_t> KeyArgument();
    // A decimal number with an optional sign; a leading "$" gives hexadecimal.
    std::optional<long> Number();
    // The looser reader of coordinates and counts: non-digits are skipped, a
    // "-" among them makes the number negative. nullopt when no digit follows.
    std::optional<long> LooseNumber();
    // x1 x2 y1 y2; a leading "." makes a number relative to the cursor.
    std::optional<Region> ReadRegion(int cursorRow, int cursorCol);

private:
    std::string line_;
    size_t pos_;
};

// The system's integer conversion: optional sign, "$" for hexadecimal.
std::optional<long> ParseNumber(std::string_view text);

}  // namespace qw::command
