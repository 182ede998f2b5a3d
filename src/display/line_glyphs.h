#pragma once
// The program's own drawings of the box and block characters. The screen
// holds such a character as U+E600 + its low byte, and painting draws it from
// these 7 x 17 bitmaps stretched to the cell, so boxes join up whatever the
// font.
#include <array>
#include <cstdint>
#include <optional>

#include "display/canvas.h"

namespace qw::display {

constexpr int kLineGlyphWidth = 7;
constexpr int kLineGlyphHeight = 17;
constexpr uint16_t kLineGlyphBase = 0xE600;
constexpr uint16_t kSoftCharBase = 0xE700;

// 256 entries indexed by the low byte of U+25xx; entries without a drawing
// are invalid bitmaps.
using LineGlyphTable = std::array<MonoBitmap, 256>;
LineGlyphTable MakeLineGlyphs();
// The table made once for the program's life.
const LineGlyphTable& LineGlyphs();

// U+25xx has a built-in drawing.
bool HasBuiltInLineGlyph(uint16_t ch);

// Stretches a bitmap to w x h pixels (nearest neighbour).
MonoBitmap StretchBitmap(const MonoBitmap& src, int w, int h);

}  // namespace qw::display
