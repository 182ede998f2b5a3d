#include "display/soft_characters.h"

#include <gtest/gtest.h>

#include <string>

namespace qw::display {
namespace {

TEST(SoftCharacters, GlyphSizesFromParameters) {
    struct Case {
        std::vector<int> params;
        int width, height;
    };
    const Case cases[] = {
        {{0, 1, 1, 0}, 7, 10},          {{0, 1, 1, 2}, 5, 10},
        {{0, 1, 1, 3}, 6, 10},          {{0, 1, 1, 12}, 12, 10},
        {{0, 1, 1, 4}, 7, 10},          {{0, 1, 1, 99, 0, 0, 0}, 7, 16},
        {{0, 1, 1, 8, 0, 0, 12}, 8, 12},
    };
    for (const auto& c : cases) {
        SoftCharacters set;
        SoftCharLoader loader;
        loader.Begin(set, c.params);
        EXPECT_EQ(loader.GlyphWidth(), c.width);
        EXPECT_EQ(loader.GlyphHeight(), c.height);
    }
}

TEST(SoftCharacters, SixelDataBecomesGlyphs) {
    SoftCharacters set;
    set.glyphs[40].width = 1;  // erased by p3 = 2
    set.glyphs[40].height = 1;
    set.glyphs[40].bits = {1};
    SoftCharLoader loader;
    loader.Begin(set, {1, 1, 2, 5, 0, 0, 12});
    // Designator " @", then glyph 33: column 0 full band, "/" next band one pixel;
    // glyph 34: one top pixel; then ESC ends the load.
    std::string data = " @~/@;@";
    for (char c : data) ASSERT_TRUE(loader.Feed(uint8_t(c)));
    EXPECT_FALSE(loader.Feed(0x1B));  // no End: what arrived is stored already
    EXPECT_EQ(set.designator, " @");
    EXPECT_FALSE(set.glyphs[40].Valid());
    const MonoBitmap& g = set.glyphs[33];
    ASSERT_TRUE(g.Valid());
    EXPECT_EQ(g.width, 5);
    EXPECT_EQ(g.height, 12);
    for (int y = 0; y < 6; ++y) EXPECT_TRUE(g.Ink(0, y));
    EXPECT_TRUE(g.Ink(0, 6));
    EXPECT_FALSE(g.Ink(0, 7));
    EXPECT_FALSE(g.Ink(1, 0));
    ASSERT_TRUE(set.glyphs[34].Valid());
    EXPECT_TRUE(set.glyphs[34].Ink(0, 0));
    EXPECT_FALSE(set.glyphs[35].Valid());
}

TEST(SoftCharacters, OutOfRangeDataIsIgnored) {
    SoftCharacters set;
    SoftCharLoader loader;
    loader.Begin(set, {0, 95, 0, 16});  // first code 127
    std::string data = "A" + std::string(40, '~') + "////~;~~";
    for (char c : data) loader.Feed(uint8_t(c));
    loader.End();
    ASSERT_TRUE(set.glyphs[127].Valid());
    EXPECT_EQ(set.glyphs[127].width, 16);
    // Code 128 and up do not exist: nothing was stored past the table.
}

}  // namespace
}  // namespace qw::display
