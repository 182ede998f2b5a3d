#include "text/width.h"

#include <unicode/uchar.h>

#include <bitset>

namespace qw::text::detail {
namespace {

std::bitset<65536> MakeWideTable() {
    std::bitset<65536> wide;
    for (UChar32 c = 0x1100; c <= 0xFFFF; ++c) {
        const auto w = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
        if (w == U_EA_WIDE || w == U_EA_FULLWIDTH) wide.set(std::size_t(c));
    }
    return wide;
}

}  // namespace

bool WideFromTable(char16_t unit) {
    static const std::bitset<65536> wide = MakeWideTable();
    return wide[unit];
}

}  // namespace qw::text::detail
