#pragma once
// Characters beyond U+FFFF (emoji, the rarer CJK ideographs) in cells of one
// 16-bit unit. Such a character is entered once in a table the whole
// program shares, and its cells hold a unit of the surrogate range
// (U+D800-U+DFFF) naming the entry, much as the extended colours ride in
// their table: no cell ever holds a real surrogate, so these units cannot
// be mistaken for text. Entries are never removed, so a unit means the same
// in every copy of a cell (review lines, pages, the window's image).
#include <cstddef>
#include <string>
#include <string_view>

namespace qw::text {

inline constexpr std::size_t kSupplementaryCapacity = 0x800;

constexpr bool IsSupplementaryUnit(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

namespace detail {
char16_t TableUnit(char32_t c);
}

// The unit of a cell for code point `c`: c itself up to U+FFFF (a surrogate
// or anything beyond U+10FFFF gives U+FFFD), else the table's unit for it.
// Once every entry is taken, new characters beyond U+FFFF give U+FFFD.
inline char16_t CellUnit(char32_t c) { return c < 0xD800 ? char16_t(c) : detail::TableUnit(c); }
// The character a cell's unit stands for; a surrogate-range unit the table
// never gave out is U+FFFD.
char32_t UnitCodePoint(char16_t unit);
// Appends the character of a cell's unit as UTF-16 (a surrogate pair
// beyond U+FFFF).
void AppendUnit(std::u16string& out, char16_t unit);
// UTF-16 text as cells' units: a surrogate pair becomes its unit, a lone
// surrogate U+FFFD.
std::u16string CellUnits(std::u16string_view text);

}  // namespace qw::text
