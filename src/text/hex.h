#pragma once
// Hexadecimal digits as hosts and files write them: upper case out, either
// case in.
#include <cstdint>
#include <string>
#include <string_view>

namespace qw::text {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// The value of one digit, -1 for a byte that is none.
constexpr int HexDigitValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Two digits for a byte.
inline void AppendHexByte(std::string& out, uint8_t b) {
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 15];
}

// The bytes as two-digit groups with a blank between ("1B 5B 4D"), as
// traces and tests show them.
inline std::string HexGroups(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        AppendHexByte(out, b);
    }
    return out;
}

// An escape byte followed by two hexadecimal digits (either case) stands for
// the byte of that value; an escape without two digits after it stays as it is.
inline std::string EscapedHexDecoded(std::string_view text, char escape) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int hi = text[i] == escape && i + 2 < text.size() ? HexDigitValue(uint8_t(text[i + 1])) : -1;
        const int lo = hi >= 0 ? HexDigitValue(uint8_t(text[i + 2])) : -1;
        if (lo >= 0) {
            out += char(hi * 16 + lo);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "%" and two digits, as in URLs.
inline std::string PercentDecoded(std::string_view text) { return EscapedHexDecoded(text, '%'); }

// The texts of WRITE, WRITELINE, PRINTLINE and PRINTER-SETUP: DLE (0x10) and
// two digits.
inline std::string DecodeDleHex(std::string_view text) { return EscapedHexDecoded(text, '\x10'); }

}  // namespace qw::text
