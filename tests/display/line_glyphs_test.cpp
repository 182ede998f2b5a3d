#include "display/line_glyphs.h"

#include <gtest/gtest.h>

#include "engine/line_glyphs.h"

namespace qw::display {
namespace {

TEST(LineGlyphs, EveryCharacterTheScreenKeepsAsAGlyphHasADrawing) {
    for (uint16_t ch = 0x2500; ch <= 0x25FF; ++ch)
        EXPECT_EQ(HasBuiltInLineGlyph(ch), engine::HasLineGlyph(ch)) << std::hex << ch;
    EXPECT_FALSE(HasBuiltInLineGlyph(0x2593));  // drawn by the font, or the fallback
    EXPECT_TRUE(HasBuiltInLineGlyph(0x2550));
}

std::string Rows(const MonoBitmap& b) {
    std::string s;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) s += b.Ink(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

TEST(LineGlyphs, DoubleLinesJoinAtCornersAndCrossings) {
    const auto& t = LineGlyphs();
    // Double down and right: the outer corner at (2,7), the inner at (4,9).
    const std::string corner = Rows(t[0x54]);
    EXPECT_EQ(corner.substr(7 * 8, 8), "..#####\n");
    EXPECT_EQ(corner.substr(8 * 8, 8), "..#....\n");
    EXPECT_EQ(corner.substr(9 * 8, 8), "..#.###\n");
    EXPECT_EQ(corner.substr(16 * 8, 8), "..#.#..\n");
    EXPECT_EQ(corner.substr(0, 8), ".......\n");
    // The double cross leaves its middle open.
    const std::string cross = Rows(t[0x6C]);
    EXPECT_EQ(cross.substr(7 * 8, 8), "###.###\n");
    EXPECT_EQ(cross.substr(8 * 8, 8), ".......\n");
    // Light lines run through the centre; half blocks complement each other.
    EXPECT_EQ(Rows(t[0x00]).substr(8 * 8, 8), "#######\n");
    for (int y = 0; y < kLineGlyphHeight; ++y)
        for (int x = 0; x < kLineGlyphWidth; ++x) {
            EXPECT_NE(t[0x80].Ink(x, y), t[0x84].Ink(x, y));
            EXPECT_NE(t[0x8C].Ink(x, y), t[0x90].Ink(x, y));
        }
    // Stretching keeps ink at the cell edges where the drawing reaches them.
    MonoBitmap big = StretchBitmap(t[0x02], 15, 40);
    EXPECT_TRUE(big.Ink(7, 0));
    EXPECT_TRUE(big.Ink(7, 39));
    EXPECT_FALSE(big.Ink(0, 20));
    // Drawn smaller than the bitmap, the one-pixel lines stay.
    for (int h : {6, 8, 9, 10, 12}) {
        MonoBitmap small = StretchBitmap(t[0x0C], 5, h);  // a light corner
        int armRows = 0, stemRows = 0;
        for (int y = 0; y < h; ++y) {
            armRows += small.Ink(4, y);   // the arm reaching the right edge
            stemRows += small.Ink(2, y);  // the stem going down
        }
        EXPECT_EQ(armRows, 1) << h;
        EXPECT_GE(stemRows, h / 2) << h;
        EXPECT_TRUE(small.Ink(2, h - 1)) << h;
    }
}

}  // namespace
}  // namespace qw::display
