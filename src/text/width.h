#pragma once
// How many cells a character takes on the screen.
namespace qw::text {

namespace detail {
bool WideFromTable(char16_t unit);
// A unit that stands for a character beyond U+FFFF (text/supplementary.h)
// takes the width of that character.
void SetUnitWidth(char16_t unit, char32_t character);
}

// Two cells: East Asian width Wide or Fullwidth, also for the unit of a
// character beyond U+FFFF. Below U+1100 nothing is, so
// the usual text costs one comparison; the rest is one look-up in a table
// made once from the Unicode data.
inline bool IsWide(char16_t unit) { return unit >= 0x1100 && detail::WideFromTable(unit); }

}  // namespace qw::text
