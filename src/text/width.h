#pragma once
// How many cells a character takes on the screen.
namespace qw::text {

namespace detail {
bool WideFromTable(char16_t unit);
}

// Two cells: East Asian width Wide or Fullwidth. Below U+1100 nothing is, so
// the usual text costs one comparison; the rest is one look-up in a table
// made once from the Unicode data.
inline bool IsWide(char16_t unit) { return unit >= 0x1100 && detail::WideFromTable(unit); }

}  // namespace qw::text
