#include "text/width.h"

#include <unicode/uchar.h>

#include <bitset>

namespace qw::text::detail {
namespace {

bool IsWideCharacter(UChar32 c) {
    const auto w = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
    return w == U_EA_WIDE || w == U_EA_FULLWIDTH;
}

std::bitset<65536> MakeWideTable() {
    std::bitset<65536> wide;
    for (UChar32 c = 0x1100; c <= 0xFFFF; ++c)
        if (IsWideCharacter(c)) wide.set(std::size_t(c));
    return wide;
}

std::bitset<65536>& Table() {
    static std::bitset<65536> wide = MakeWideTable();
    return wide;
}

}  // namespace

bool WideFromTable(char16_t unit) { return Table()[unit]; }

void SetUnitWidth(char16_t unit, char32_t character) { Table()[unit] = IsWideCharacter(UChar32(character)); }

}  // namespace qw::text::detail
