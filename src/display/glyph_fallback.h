#pragma once
// Drawing one character the screen font lacks: its components, the
// alternative fonts, a similar character, the program's own glyph bitmaps,
// the not-found glyph, and at last the inverted question mark.
#include <cstdint>
#include <functional>
#include <string>

#include "display/canvas.h"

namespace qw::display {

constexpr uint16_t kNotFoundGlyph = 0xE8BC;
constexpr uint16_t kMissingGlyph = 0x00BF;  // inverted question mark

// The program's own bitmap for ch (7 x 17), or an invalid bitmap.
const MonoBitmap& ProgramGlyph(uint16_t ch);
// A character that looks like ch, or 0.
uint16_t SimilarCharacter(uint16_t ch);

struct GlyphFallback {
    // Splits a composed character (U+E800-U+EFFF) into its base and marks;
    // empty when it is not composed. Set by the character-set tables.
    std::function<std::u16string(uint16_t)> decompose;
    // Further similarities from the character-set tables; 0 when none.
    std::function<uint16_t(uint16_t)> similar;
};

// Draws ch into `cell` in `ink`; returns the name of what was used ("internal
// bitmap", "NOT FOUND", or a font name).
std::string DrawGlyphFallback(Canvas& canvas, GlyphSource& fonts, const GlyphFallback& fallback,
                              uint16_t ch, const Rect& cell, Rgb ink);

}  // namespace qw::display
