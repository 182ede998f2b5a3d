#pragma once
// Hexadecimal digits as hosts and files write them: upper case out, either
// case in.
#include <cstdint>
#include <string>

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

}  // namespace qw::text
