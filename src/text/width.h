#pragma once
// How many cells a character takes on the screen.
#include <cstdint>

namespace qw::text {

namespace detail {
// The width of every unit in two levels: the high byte of a unit picks a
// block of 256 bits, the low byte the bit. Blocks that are alike (most are
// all narrow or, over the CJK ranges, all wide) are stored once, so the few
// the text uses stay in the cache. Filled from the Unicode data before
// main runs; the blocks of the surrogate range are each their own, as the
// units of characters beyond U+FFFF take their width when they are given
// out.
struct WidthTable {
    uint8_t block[256];
    uint64_t bits[256][4];
};
extern WidthTable gWidths;
// A unit that stands for a character beyond U+FFFF (text/supplementary.h)
// takes the width of that character.
void SetUnitWidth(char16_t unit, char32_t character);
}  // namespace detail

// Two cells: East Asian width Wide or Fullwidth, also for the unit of a
// character beyond U+FFFF. Below U+1100 nothing is, so the usual text costs
// one comparison; the rest two loads from the table.
inline bool IsWide(char16_t unit) {
    const detail::WidthTable& t = detail::gWidths;
    return unit >= 0x1100 && ((t.bits[t.block[unit >> 8]][(unit >> 6) & 3] >> (unit & 63)) & 1) != 0;
}

}  // namespace qw::text
