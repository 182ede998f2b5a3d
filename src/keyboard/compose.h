#pragma once
// Composing a character from two typed characters (COMPOSE): a mark, then a
// base letter. A pair of the compose table gives its character (compared
// exactly, letter case included); otherwise the first character names a
// combining mark that must compose with the base into one precomposed
// character.
#include <optional>

namespace qw::keyboard {

std::optional<char32_t> ComposeCharacter(char32_t first, char32_t second);

}  // namespace qw::keyboard
