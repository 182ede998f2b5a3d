#include "engine/line_glyphs.h"

#include <array>

namespace qw::engine {

namespace {

// One bit per low byte of U+2500-U+25FF: set where a built-in glyph exists.
constexpr std::array<bool, 256> MakeLineGlyphTable() {
    std::array<bool, 256> t{};
    for (int low : {0x00, 0x02, 0x0C, 0x10, 0x14, 0x18, 0x1C, 0x24, 0x2C, 0x34, 0x3C, 0x80, 0x84,
                    0x88, 0x8C, 0x90})
        t[low] = true;
    for (int low = 0x50; low <= 0x6C; ++low) t[low] = true;
    return t;
}

constexpr std::array<bool, 256> kLineGlyph = MakeLineGlyphTable();

}  // namespace

bool HasLineGlyph(uint16_t ch) {
    return ch >= 0x2500 && ch <= 0x2593 && kLineGlyph[ch & 0xFF];
}

uint16_t ScreenForm(uint16_t ch) {
    return HasLineGlyph(ch) ? uint16_t(0xE600 + (ch & 0xFF)) : ch;
}

}  // namespace qw::engine
