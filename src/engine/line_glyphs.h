#pragma once
#include <cstdint>

namespace qw::engine {

// The box and block characters the program draws from its own bitmaps.
// The screen holds such a character as U+E600 + its low byte, so that it is
// always drawn from the built-in glyph, whatever the font.
bool HasLineGlyph(uint16_t ch);

// The form in which a character is stored on the screen: line-glyph
// characters become U+E600 + low byte; everything else is unchanged.
uint16_t ScreenForm(uint16_t ch);

}  // namespace qw::engine
