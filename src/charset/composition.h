#pragma once
// Composition of a character with combining marks: the Unicode canonical
// pairs, the program's private combinations from U+E801, and combinations
// made up for the run from U+E900 (U+E900 + index in the dynamic list).
#include <string>
#include <string_view>

namespace qw::charset {

struct CharsetState;

constexpr char16_t kFirstPrivateCombination = 0xE801;
constexpr char16_t kFirstDynamicCombination = 0xE900;
constexpr char16_t kLastDynamicCombination = 0xEFFF;

bool IsCombiningMark(char16_t c);
bool IsAboveMark(char16_t c);  // a combining mark written above its base

// The spacing form of a combining mark, 0 when it has none.
char16_t SpacingFormOf(char16_t mark);
// The combining mark whose spacing form `c` is, 0 when there is none.
char16_t CombiningFormOf(char16_t c);

// `pair` is a character and one mark. The canonical pairs are looked up
// first; with `allowNew` also the private combinations and the dynamic list,
// and an unknown pair is appended to the list. Without `allowNew`, a pair
// Unicode does not precompose gives 0xFFFF. When the dynamic list is full
// (U+EFFF) an unknown pair gives its base character.
char16_t Compose(CharsetState& state, std::u16string_view pair, bool allowNew);

// One step of decomposition: a private or dynamic code gives its base and
// marks (private bases decomposed in turn), a canonical pair its base and
// mark; any other code stands for itself.
std::u16string Decompose(const CharsetState& state, char16_t code);

// Text prepared for drawing: the line-drawing range U+E600-U+E6FF becomes
// U+2500 + the low byte, private combinations (U+E800-U+EFFF) their
// decompositions, and U+200B is dropped.
std::u16string DisplayForm(const CharsetState& state, std::u16string_view text);

}  // namespace qw::charset
