#include "display/paint.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "display/software_canvas.h"
#include "platform/cell_colours.h"
#include "text/supplementary.h"

namespace qw::display {
namespace {

// A 10 x 3 image of 8 x 16 cells without margins, painted on a software canvas.
struct PaintFixture : testing::Test {
    DisplayImage image{10, 3};
    SoftwareFont font;
    PaintContext ctx;

    PaintFixture() {
        image.SetNormalAttribute(0x07);
        image.Resize(10, 3);
        ctx.image = &image;
        ctx.geometry.cellWidth = 8;
        ctx.geometry.cellHeight = 16;
        ctx.geometry.visibleCols = 10;
        ctx.geometry.visibleRows = 3;
        ctx.clientWidth = 80;
        ctx.clientHeight = 48;
        ctx.fonts = &font;
        ctx.normalAttribute = 0x07;
    }
    void Put(int row, int col, uint16_t ch, uint16_t attr, uint16_t colours = 0) {
        Cell c{ch, attr};
        image.DrawCells(row + 1, col + 1, &c, 1, &colours);
    }
    SoftwareCanvas PaintAll() {
        SoftwareCanvas canvas(80, 48, &font);
        Paint(ctx, canvas, Rect{0, 0, 80, 48});
        return canvas;
    }
};

TEST_F(PaintFixture, ColoursPerDisplayModeAndBlinkPhase) {
    struct Case {
        DisplayMode mode;
        uint16_t attr;
        bool phaseOn;
        Rgb text, paper;
        bool underline;
    };
    const Palette& p = DefaultPalette();
    const Case cases[] = {
        {DisplayMode::Full, 0x0317, false, p[7], p[1], true},
        {DisplayMode::Full, 0x0317, true, p[1], p[1], false},
        {DisplayMode::Full, 0x00E4, false, p[4], p[14], false},
        {DisplayMode::UlDim, 0x0097, false, p[7], p[1], true},
        {DisplayMode::UlBright, 0x0097, false, p[7], p[9], true},
        {DisplayMode::BlBright, 0x0097, true, p[9], p[9], false},
        {DisplayMode::BlBright, 0x0087, true, p[0], p[0], false},
        {DisplayMode::BlDim, 0x0097, false, p[7], p[1], false},
        {DisplayMode::Bg, 0x0097, true, p[7], p[9], false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " attr " << std::hex << c.attr
                                        << " phase " << c.phaseOn);
        Put(0, 0, 'A', c.attr);
        ctx.mode = c.mode;
        ctx.blinkPhaseOn = c.phaseOn;
        SoftwareCanvas canvas = PaintAll();
        EXPECT_EQ(canvas.Pixel(4, 5), c.text);    // the glyph's stroke
        EXPECT_EQ(canvas.Pixel(1, 5), c.paper);   // beside it
        // The underline: one pixel row two pixels above the cell bottom.
        EXPECT_EQ(canvas.Pixel(1, 14), c.underline ? c.text : c.paper);
        EXPECT_EQ(canvas.Pixel(1, 13), c.paper);
        EXPECT_EQ(canvas.Pixel(1, 15), c.paper);
        // The next cell is a blank of the normal colour: the background fill.
        EXPECT_EQ(canvas.Pixel(12, 5), p[0]);
    }
}

// The host's reverse screen: every cell, the blanks and the reversed ones
// included, is painted with its colours exchanged.
TEST_F(PaintFixture, ReverseScreenSwapsTheColoursWhenPainting) {
    const Palette& p = DefaultPalette();
    Put(0, 0, 'A', 0x07);
    Put(0, 1, 'B', 0x1E);
    Put(0, 2, 'C', 0x70);
    struct Case {
        int x;         // the cell's left edge
        Rgb text, paper, reversedText, reversedPaper;
    } cases[] = {
        {0, p[7], p[0], p[0], p[7]},
        {8, p[14], p[1], p[1], p[14]},
        {16, p[0], p[7], p[7], p[0]},
    };
    for (bool reverse : {false, true}) {
        ctx.reverseScreen = reverse;
        SoftwareCanvas canvas = PaintAll();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "reverse " << reverse << " cell at " << c.x);
            EXPECT_EQ(canvas.Pixel(c.x + 4, 5), reverse ? c.reversedText : c.text);
            EXPECT_EQ(canvas.Pixel(c.x + 1, 5), reverse ? c.reversedPaper : c.paper);
        }
        EXPECT_EQ(canvas.Pixel(60, 30), reverse ? p[7] : p[0]);  // a blank of the normal colour
    }
    EXPECT_EQ(image.RowCells(0)[1].attr, 0x1E);  // the cells keep their own colours
}

TEST_F(PaintFixture, LineGlyphsLookTheSameWithAnyFace) {
    Put(0, 0, 0xE650, 0x1E);  // double horizontal
    Put(0, 1, 0xE66C, 0x1E);  // double cross
    Put(0, 2, 0xE588 - 0xE588 + 0xE688, 0x1E);  // full block
    Put(0, 3, 'A', 0x1E);
    SoftwareCanvas a = PaintAll();
    font.face = "Other";
    font.style = 1;
    font.height = 12;
    SoftwareCanvas b = PaintAll();
    const Rect glyphs{0, 0, 24, 16};
    EXPECT_EQ(a.Pixels(glyphs), b.Pixels(glyphs));
    EXPECT_NE(a.Pixels(Rect{24, 0, 8, 16}), b.Pixels(Rect{24, 0, 8, 16}));  // the faces do differ
    // The full block is ink (yellow) everywhere; the double line leaves its middle empty.
    EXPECT_EQ(a.Pixel(16, 0), DefaultPalette()[14]);
    EXPECT_EQ(a.Pixel(23, 15), DefaultPalette()[14]);
    EXPECT_EQ(a.Pixel(3, 0), DefaultPalette()[1]);
    EXPECT_EQ(a.Pixel(3, 8), DefaultPalette()[1]);
}

TEST_F(PaintFixture, CursorShapes) {
    image.SetCursor(2, 3, true);  // row 1, column 2 (0-based)
    ctx.cursor.hasFocus = true;
    ctx.cursor.drawn = true;
    ctx.cursor.shape = CursorShape::Underline;
    EXPECT_EQ(CursorRect(ctx), (Rect{16, 30, 8, 3}));  // bottom one pixel below the cell
    SoftwareCanvas u = PaintAll();
    EXPECT_EQ(u.Pixel(16, 31), 0x000000u);
    EXPECT_EQ(u.Pixel(19, 31), 0xFFFFFFu);
    EXPECT_EQ(u.Pixel(19, 29), DefaultPalette()[0]);
    ctx.cursor.shape = CursorShape::Block;
    EXPECT_EQ(CursorRect(ctx), (Rect{16, 16, 8, 17}));
    SoftwareCanvas b = PaintAll();
    EXPECT_EQ(b.Pixel(19, 20), 0xFFFFFFu);
    ctx.cursor.drawn = false;  // the other half of the blink
    EXPECT_EQ(PaintAll().Pixel(19, 20), DefaultPalette()[0]);
    // The steady cursor shows its cell with the colours swapped.
    ctx.cursor.blinking = false;
    Put(1, 2, 'x', 0x1E);
    SoftwareCanvas s = PaintAll();
    EXPECT_EQ(s.Pixel(17, 20), DefaultPalette()[6]);  // background now brown (6), text blue
    EXPECT_EQ(s.Pixel(20, 20), DefaultPalette()[1]);
}

TEST_F(PaintFixture, BlanksAndMarginsByFamily) {
    Put(0, 3, 'a', 0x07);
    Put(0, 4, 'b', 0x07);
    SoftwareCanvas c = PaintAll();
    ASSERT_EQ(c.textCalls.size(), 1u);
    EXPECT_EQ(c.textCalls[0].text, u"ab");  // leading and trailing blanks are not drawn
    EXPECT_EQ(c.textCalls[0].x, 24);
    // The SCO families draw every cell and fill the margins with the default attribute's colour.
    ctx.scoFamily = true;
    ctx.geometry.leftMargin = 4;
    ctx.clientWidth = 88;
    SoftwareFont f;
    SoftwareCanvas s(88, 48, &f);
    Paint(ctx, s, Rect{0, 0, 88, 48});
    EXPECT_EQ(s.Pixel(1, 1), DefaultPalette()[15]);
    EXPECT_EQ(s.Pixel(86, 1), DefaultPalette()[15]);
    EXPECT_EQ(s.Pixel(8, 40), DefaultPalette()[0]);  // blank cells are painted by their runs
}

TEST_F(PaintFixture, PrivateGlyphsAndFallback) {
    SoftCharacters soft;
    soft.glyphs[65].width = 1;
    soft.glyphs[65].height = 1;
    soft.glyphs[65].bits = {1};
    ctx.softChars = &soft;
    font.alternatives = {{0x4E00}};
    font.extra = {0x2018};
    Put(0, 0, 0xE741, 0x07);  // loaded soft character: a solid cell
    Put(0, 1, 0xE742, 0x07);  // not loaded
    Put(0, 2, 0x4E00, 0x07);  // only the alternative font has it
    Put(0, 3, 0x02BB, 0x07);  // drawn as the similar U+2018
    Put(0, 4, 0x2581, 0x07);  // the program's bitmap
    Put(0, 5, 0x0E01, 0x07);  // nothing has it: the not-found box
    SoftwareCanvas c = PaintAll();
    EXPECT_EQ(c.Pixel(0, 0), DefaultPalette()[7]);
    EXPECT_EQ(c.Pixel(7, 15), DefaultPalette()[7]);
    bool question = false, alt = false, similar = false;
    for (auto& t : c.textCalls) {
        question |= t.text == u"\u00BF" && t.x == 8;
        alt |= t.text == u"\u4E00" && t.font == 1;
        similar |= t.text == u"\u2018" && t.font == 0;
    }
    EXPECT_TRUE(question);
    EXPECT_TRUE(alt);
    EXPECT_TRUE(similar);
    EXPECT_EQ(c.Pixel(32, 15), DefaultPalette()[7]);  // lower eighth block, bottom row
    EXPECT_EQ(c.Pixel(32, 5), DefaultPalette()[0]);
    EXPECT_EQ(c.Pixel(40, 2), DefaultPalette()[7]);   // the box's top edge
    EXPECT_EQ(c.Pixel(43, 8), DefaultPalette()[0]);   // and its hollow middle
}

TEST_F(PaintFixture, ComposedCharactersDrawTheBaseAndThenTheMarks) {
    GlyphFallback fallback;
    fallback.decompose = [](uint16_t ch) { return ch == 0xE801 ? std::u16string(u"e\u0323") : std::u16string(); };
    ctx.fallback = &fallback;
    font.missing = {0x0323};  // the mark comes from the program's bitmap
    Put(0, 0, 0xE801, 0x07);
    SoftwareCanvas c = PaintAll();
    ASSERT_EQ(c.textCalls.size(), 1u);
    EXPECT_EQ(c.textCalls[0].text, u"e");
    EXPECT_EQ(c.Pixel(4, 14), DefaultPalette()[7]);  // the dot below, under the base's stroke
    EXPECT_EQ(c.Pixel(3, 1), DefaultPalette()[0]);
}

TEST_F(PaintFixture, PictureShowsThroughTheNormalBackgroundOnly) {
    Picture pic;
    pic.width = 1;
    pic.height = 1;
    pic.pixels = {0x336699};
    ctx.picture = &pic;
    ctx.pictureLayout.destination = {0, 0, 80, 48};
    ctx.pictureLayout.source = {0, 0, 1, 1};
    Put(0, 0, 'A', 0x07);  // normal background: transparent
    Put(0, 1, 'B', 0x17);  // blue background: opaque
    SoftwareCanvas c = PaintAll();
    EXPECT_EQ(c.Pixel(1, 5), 0x336699u);
    EXPECT_EQ(c.Pixel(4, 5), DefaultPalette()[7]);
    EXPECT_EQ(c.Pixel(9, 5), DefaultPalette()[1]);
    EXPECT_EQ(c.Pixel(40, 40), 0x336699u);
}

TEST_F(PaintFixture, HebrewRowsAreLaidOutAsOneRunWhenReordering) {
    Put(0, 0, 0x05D0, 0x07);
    Put(0, 1, 'x', 0x07);
    Put(1, 0, 'y', 0x07);
    font.extra = {0x05D0};
    EXPECT_TRUE(PaintAll().bidiCalls.empty());  // without the option: cell by cell
    ctx.bidiReorder = true;
    ctx.rightToLeftLines = true;
    SoftwareCanvas c = PaintAll();
    ASSERT_EQ(c.bidiCalls.size(), 1u);
    EXPECT_EQ(c.bidiCalls[0].text, u"\u05D0x");
    EXPECT_EQ(c.bidiCalls[0].width, 80);
    EXPECT_TRUE(c.bidiCalls[0].rightToLeft);
    ASSERT_EQ(c.textCalls.size(), 1u);  // the other row as usual
    EXPECT_EQ(c.textCalls[0].text, u"y");
}

TEST_F(PaintFixture, UpdateRectangleLimitsWhatIsDrawn) {
    for (int c = 0; c < 10; ++c) Put(1, c, 'z', 0x1F);
    SoftwareCanvas canvas(80, 48, &font);
    Paint(ctx, canvas, Rect{16, 16, 8, 16});
    EXPECT_EQ(canvas.Pixel(17, 20), DefaultPalette()[1]);
    EXPECT_EQ(canvas.Pixel(9, 20), 0x123456u);   // outside: untouched
    EXPECT_EQ(canvas.Pixel(17, 5), 0x123456u);
}

TEST_F(PaintFixture, ExtendedColoursAndRenditions) {
    using namespace platform;
    const Palette& p = DefaultPalette();
    const uint16_t both = CellColours().Intern(ColourPair{GivenColour(0x102030), GivenColour(0x405060)});
    const uint16_t fgOnly = CellColours().Intern(ColourPair{GivenColour(0xA0B0C0), 0});
    struct Case {
        const char* what;
        uint16_t attr, colours;
        bool reverseScreen;
        Rgb text, paper;
        bool strike, italic;
    } cases[] = {
        {"both extended", 0x07, both, false, 0x102030, 0x405060, false, false},
        {"foreground only", 0x1E, fgOnly, false, 0xA0B0C0, p[1], false, false},
        {"reverse screen", 0x07, both, true, 0x405060, 0x102030, false, false},
        {"dim: halfway to the paper", 0x07 | kAttrDim, both, false, 0x283848, 0x405060, false, false},
        {"dim palette colours", 0x0F | kAttrDim, 0, false, 0x7F7F7F, p[0], false, false},
        {"strike-through", 0x07 | kAttrStrike, 0, false, p[7], p[0], true, false},
        {"italic", 0x07 | kAttrItalic, 0, false, p[7], p[0], false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(0, 0, 'A', c.attr, c.colours);
        ctx.reverseScreen = c.reverseScreen;
        SoftwareCanvas canvas = PaintAll();
        EXPECT_EQ(canvas.Pixel(4, 5), c.text);
        EXPECT_EQ(canvas.Pixel(1, 5), c.paper);
        EXPECT_EQ(canvas.Pixel(1, 8), c.strike ? c.text : c.paper);  // the middle row
        ASSERT_FALSE(canvas.textCalls.empty());
        EXPECT_EQ(canvas.textCalls[0].italic, c.italic);
    }
    // The steady cursor exchanges the extended colours too.
    ctx.reverseScreen = false;
    ctx.cursor.blinking = false;
    Put(0, 0, 'A', 0x07, both);
    image.SetCursor(1, 1, true);
    SoftwareCanvas canvas = PaintAll();
    EXPECT_EQ(canvas.Pixel(4, 5), 0x405060u);
    EXPECT_EQ(canvas.Pixel(1, 5), 0x102030u);
}

TEST_F(PaintFixture, WideCharactersTakeTwoCells) {
    using platform::kAttrWideLead;
    using platform::kAttrWideTail;
    // A CJK ideograph, and an emoji beyond U+FFFF, which goes to the fonts
    // as its surrogate pair.
    for (const char32_t ch : {U'\u4E2D', U'\U0001F600'})
    for (bool covered : {true, false}) {
        SCOPED_TRACE(std::to_string(unsigned(ch)) + (covered ? " the screen font has it" : " through the fallback"));
        font.extra = covered ? std::set<char32_t>{ch} : std::set<char32_t>{};
        Put(0, 0, text::CellUnit(ch), 0x1E | kAttrWideLead);
        Put(0, 1, platform::kWideTailChar, 0x1E | kAttrWideTail);
        Put(0, 2, 'B', 0x1E);
        SoftwareCanvas c = PaintAll();
        for (auto& t : c.textCalls) EXPECT_EQ(t.text.find(u'\0'), std::u16string::npos);  // the right half draws nothing
        std::u16string itself;
        text::AppendUnit(itself, text::CellUnit(ch));
        EXPECT_EQ(std::count_if(c.textCalls.begin(), c.textCalls.end(),
                                [&](const auto& t) { return t.text.find(itself) != std::u16string::npos; }),
                  covered ? 1 : 0);
        // B's stroke sits in the middle of the third cell: the grid stays.
        EXPECT_EQ(c.Pixel(20, 5), DefaultPalette()[14]);
        EXPECT_EQ(c.Pixel(17, 5), DefaultPalette()[1]);
        if (covered) {
            // The glyph's stroke in the middle of its two cells.
            EXPECT_EQ(c.Pixel(8, 5), DefaultPalette()[14]);
            EXPECT_EQ(c.Pixel(4, 5), DefaultPalette()[1]);
        }
    }
    // The cursor on the character covers both cells.
    image.SetCursor(1, 1, true);
    ctx.cursor.shape = CursorShape::Block;
    EXPECT_EQ(CursorRect(ctx).w, 16);
}

}  // namespace
}  // namespace qw::display
