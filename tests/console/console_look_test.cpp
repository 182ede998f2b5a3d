#include "platform/console/console_look.h"

#include <gtest/gtest.h>

#include "platform/display_sink.h"

namespace qw::platform::console {
namespace {

using display::DisplayMode;

TEST(ConsoleLook, AttributesOnTerminalsWithAndWithoutColours) {
    const OuterCapabilities sixteen{256, true, true}, eight{8, false, true}, none{0, false, true};
    struct Case {
        const char* what;
        uint16_t attr;
        DisplayMode mode;
        OuterCapabilities outer;
        CellLook look;
        bool reverseScreen = false;
    };
    const Case cases[] = {
        // Palette order to ANSI order: blue 1 is ANSI 4, brown 6 is yellow 3.
        {"bright white on blue", 0x1F, DisplayMode::Full, sixteen, {15, 4}},
        {"brown on red", 0x46, DisplayMode::Full, sixteen, {3, 1}},
        {"underline bit in full mode", 0x207, DisplayMode::Full, sixteen, {7, 0, false, true}},
        {"blink bit in full mode", 0x107, DisplayMode::Full, sixteen, {7, 0, false, false, false, true}},
        {"blink without the capability", 0x107, DisplayMode::Full, eight, {7, 0}},
        {"bright foreground on eight colours", 0x1F, DisplayMode::Full, eight, {7, 4, true}},
        {"bright background on eight colours", 0x9F, DisplayMode::Full, eight, {7, 4, true}},
        {"light background without colours", 0x70, DisplayMode::Full, none, {-1, -1, false, false, true}},
        {"normal text without colours", 0x0F, DisplayMode::Full, none, {-1, -1}},
        {"bright text without colours", 0x0E, DisplayMode::Full, none, {-1, -1, true}},
        {"underline mode's bit 7", 0x87, DisplayMode::UlDim, sixteen, {7, 0, false, true}},
        // The host's reverse screen.
        {"reverse screen", 0x1F, DisplayMode::Full, sixteen, {4, 15}, true},
        {"reverse screen on eight colours", 0x1F, DisplayMode::Full, eight, {4, 7}, true},
        {"reverse screen without colours", 0x0F, DisplayMode::Full, none, {-1, -1, false, false, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CellLook got = LookOf(c.attr, c.mode, c.outer, display::kDefaultScreenAttribute, c.reverseScreen);
        EXPECT_EQ(got.foreground, c.look.foreground);
        EXPECT_EQ(got.background, c.look.background);
        EXPECT_EQ(got.bold, c.look.bold);
        EXPECT_EQ(got.underline, c.look.underline);
        EXPECT_EQ(got.reverse, c.look.reverse);
        EXPECT_EQ(got.blink, c.look.blink);
    }
}

TEST(ConsoleLook, ExtendedColoursAndRenditions) {
    const OuterCapabilities wide{256, false, true}, sixteen{16, false, true};
    const uint16_t colours = CellColours().Intern(ColourPair{GivenColour(0xFF8700), GivenColour(0x303030)});
    // 256 colours: the cube's and the greys' own numbers.
    CellLook got = LookOf(0x1C, DisplayMode::Full, wide, display::kDefaultScreenAttribute, false, colours);
    EXPECT_EQ(got.foreground, 208);
    EXPECT_EQ(got.background, 236);
    got = LookOf(0x1C, DisplayMode::Full, wide, display::kDefaultScreenAttribute, true, colours);
    EXPECT_EQ(got.foreground, 236);
    EXPECT_EQ(got.background, 208);
    // Sixteen: the attribute's colours, the nearest ones the engine gave it.
    got = LookOf(0x1C, DisplayMode::Full, sixteen, display::kDefaultScreenAttribute, false, colours);
    EXPECT_EQ(got.foreground, 9);
    EXPECT_EQ(got.background, 4);
    got = LookOf(0x07 | kAttrDim | kAttrItalic, DisplayMode::Full, sixteen);
    EXPECT_TRUE(got.dim);
    EXPECT_TRUE(got.italic);
    EXPECT_EQ(NearestIndexedColour(0x5F87AF), 67);
    EXPECT_EQ(NearestIndexedColour(0xEEEEEE), 255);
}

TEST(ConsoleLook, LineDrawingByWhatTheTerminalTakes) {
    auto all = [](char32_t) { return true; };
    auto ascii = [](char32_t c) { return c < 0x80; };
    // The program's own drawing of a corner, as Unicode, the alternate set, ASCII.
    EXPECT_EQ(GlyphOf(0xE60C, true, all).ch, U'\u250C');
    const Glyph acs = GlyphOf(0xE60C, false, ascii);
    EXPECT_TRUE(acs.alternate);
    EXPECT_EQ(acs.ch, U'l');
    EXPECT_EQ(GlyphOf(0x2550, false, ascii).ch, U'q');  // a double line joins the single ones
    EXPECT_EQ(GlyphOf(0x2591, true, ascii).ch, U'a');   // UTF-8, but no such glyph: the checkerboard
    EXPECT_EQ(AsciiLineCharacter(0x02), '|');
    EXPECT_EQ(AsciiLineCharacter(0xFF), '?');
    // Other characters: as they are, or '?' where the terminal has none.
    EXPECT_EQ(GlyphOf(u'é', true, all).ch, U'é');
    EXPECT_EQ(GlyphOf(u'é', false, ascii).ch, U'?');
    EXPECT_EQ(GlyphOf(0, true, all).ch, U' ');
    EXPECT_EQ(GlyphOf(U'\U0001F600', true, all).ch, U'\U0001F600');  // beyond U+FFFF, as itself
    EXPECT_EQ(GlyphOf(0xD800, true, all).ch, U'?');
    EXPECT_EQ(GlyphOf(0xE701, true, all).ch, U'?');  // a soft character has no glyph here
}

TEST(ConsoleLook, TheViewFollowsTheCursorOverALargerScreen) {
    struct Case {
        const char* what;
        Viewport from;
        int rows, columns, viewRows, viewColumns, cursorRow, cursorColumn;
        Viewport to;
    };
    const Case cases[] = {
        {"a screen that fits stays in the corner", {3, 4}, 24, 80, 29, 100, 20, 70, {0, 0}},
        {"cursor in view: nothing moves", {2, 10}, 24, 132, 10, 60, 5, 30, {2, 10}},
        {"cursor below: just enough down", {0, 0}, 24, 80, 10, 60, 15, 5, {6, 0}},
        {"cursor right: just enough across", {0, 0}, 24, 132, 29, 100, 0, 131, {0, 32}},
        {"cursor above and left", {10, 50}, 24, 132, 10, 60, 3, 2, {3, 2}},
        {"no rows to show", {5, 0}, 24, 80, 0, 80, 20, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FollowCursor(c.from, c.rows, c.columns, c.viewRows, c.viewColumns, c.cursorRow, c.cursorColumn),
                  c.to);
    }
}

}  // namespace
}  // namespace qw::platform::console
