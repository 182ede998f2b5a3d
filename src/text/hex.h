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

}  // namespace qw::text
