#include "display/screen_font.h"

#include <gtest/gtest.h>

#include "display/software_canvas.h"

namespace qw::display {
namespace {

AvailableSizes Fixed() {
    AvailableSizes s;
    s.sizes = {{8, 4}, {12, 8}, {16, 8}, {24, 12}};
    return s;
}

CurrentFont Current(int h, int w) {
    CurrentFont c;
    c.face = "Fixed";
    c.cellHeight = h;
    c.cellWidth = w;
    c.metrics.height = h;
    c.metrics.averageWidth = w;
    return c;
}

TEST(ScreenFont, Words) {
    struct Case {
        std::vector<std::string> words;
        CurrentFont current;
        bool ok;
        int height, width;
        bool bold;
        std::string face;
    };
    const Case cases[] = {
        {{"20x10"}, Current(12, 8), true, 20, 10, false, "Fixed"},
        {{"20X"}, Current(12, 8), true, 20, 0, false, "Fixed"},
        {{"18", "bold"}, Current(12, 8), true, 18, 0, true, "Fixed"},
        {{"20xA"}, Current(12, 8), false, 0, 0, false, ""},
        {{"2O"}, Current(12, 8), false, 0, 0, false, ""},
        {{"LARGER"}, Current(12, 8), true, 16, 8, false, "Fixed"},
        {{"larger"}, Current(24, 12), true, 24, 12, false, "Fixed"},  // the largest stays
        {{"SMALLER"}, Current(8, 4), true, 8, 4, false, "Fixed"},
        {{"SMALLER"}, Current(13, 7), true, 24, 12, false, "Fixed"},  // not listed: the largest
        {{"LARGER"}, Current(13, 7), true, 24, 12, false, "Fixed"},
        {{"Nimbus Mono PS", "", "14"}, Current(12, 8), true, 14, 0, false, "Nimbus Mono PS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[0]);
        FontWordsResult r = ParseFontWords(c.words, c.current, Fixed());
        ASSERT_EQ(r.ok, c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.bold, c.bold);
        EXPECT_EQ(r.face, c.face);
    }
}

TEST(ScreenFont, AvailableSizes) {
    SoftwareFont font;
    font.scalable = false;
    font.fixedSizes = {{16, 8}, {12, 6}, {16, 8}, {16, 7}};
    AvailableSizes s = BuildAvailableSizes(font, "x");
    EXPECT_FALSE(s.scalable);
    EXPECT_EQ(s.sizes, (std::vector<FontSize>{{12, 6}, {16, 7}, {16, 8}}));

    font.fixedSizes.clear();
    for (int h = 1; h <= 30; ++h) font.fixedSizes.push_back({h, h});
    EXPECT_EQ(BuildAvailableSizes(font, "x").sizes.size(), size_t(kMaxEnumeratedSizes));

    font.scalable = true;  // reports one size: asked at every height 4..80
    s = BuildAvailableSizes(font, "x");
    EXPECT_TRUE(s.scalable);
    ASSERT_EQ(s.sizes.size(), 77u);
    EXPECT_EQ(s.sizes.front(), (FontSize{4, 2}));
    EXPECT_EQ(s.sizes.back(), (FontSize{80, 40}));
}

}  // namespace
}  // namespace qw::display
