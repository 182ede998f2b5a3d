#include "text/width.h"

#include <unicode/uchar.h>

#include <cstring>

namespace qw::text::detail {

// Zero until filled: every unit narrow.
WidthTable gWidths{};

namespace {

bool IsWideCharacter(UChar32 c) {
    const auto w = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
    return w == U_EA_WIDE || w == U_EA_FULLWIDTH;
}

bool IsSurrogateBlock(unsigned high) { return high >= 0xD8 && high <= 0xDF; }

void Fill(WidthTable& t) {
    std::memset(&t, 0, sizeof t);
    // The wide units of the 16-bit range, then cut into blocks.
    uint64_t wide[1024] = {};
    for (UChar32 c = 0x1100; c <= 0xFFFF; ++c)
        if (IsWideCharacter(c)) wide[c >> 6] |= uint64_t(1) << (c & 63);
    unsigned blocks = 1;  // block 0: all narrow
    for (unsigned high = 0; high < 256; ++high) {
        const uint64_t* bits = IsSurrogateBlock(high) ? t.bits[0] : wide + high * 4;
        unsigned b = 0;
        if (IsSurrogateBlock(high)) {
            b = blocks++;
        } else {
            while (b < blocks && std::memcmp(t.bits[b], bits, sizeof t.bits[b]) != 0) ++b;
            if (b == blocks) std::memcpy(t.bits[blocks++], bits, sizeof t.bits[b]);
        }
        t.block[high] = uint8_t(b);
    }
}

// Before the objects of other files that have no priority of their own, so
// that none of them sees the table empty.
struct Filler {
    Filler() { Fill(gWidths); }
};
__attribute__((init_priority(1000))) Filler filler;

}  // namespace

void SetUnitWidth(char16_t unit, char32_t character) {
    uint64_t& word = gWidths.bits[gWidths.block[unit >> 8]][(unit >> 6) & 3];
    const uint64_t bit = uint64_t(1) << (unit & 63);
    word = IsWideCharacter(UChar32(character)) ? word | bit : word & ~bit;
}

}  // namespace qw::text::detail
