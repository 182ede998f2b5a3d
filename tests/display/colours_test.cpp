#include "display/colours.h"

#include <gtest/gtest.h>

namespace qw::display {
namespace {

struct ColourCase {
    DisplayMode mode;
    uint16_t attr;
    bool phaseOn;
    int fg, bg;
    bool underline;
};

TEST(Colours, RunColoursPerModeAndBlinkPhase) {
    const ColourCase cases[] = {
        // Mode 5: bits 4-7 background, bit 8 blink, bit 9 underline.
        {DisplayMode::Full, 0x0317, false, 7, 1, true},
        {DisplayMode::Full, 0x0317, true, 1, 1, false},
        {DisplayMode::Full, 0x00F0, false, 0, 15, false},
        {DisplayMode::Full, 0x0207, true, 7, 0, true},  // underline without blink stays
        // Mode 1: bit 7 underlines, backgrounds keep three bits.
        {DisplayMode::UlDim, 0x00C7, false, 7, 4, true},
        {DisplayMode::UlDim, 0x00C7, true, 7, 4, true},
        // Mode 0: non-black backgrounds bright.
        {DisplayMode::UlBright, 0x0017, false, 7, 9, false},
        {DisplayMode::UlBright, 0x0007, false, 7, 0, false},
        // Mode 2: hidden phase takes the (bright) background; black background gives black on black.
        {DisplayMode::BlBright, 0x0097, true, 9, 9, false},
        {DisplayMode::BlBright, 0x0087, true, 0, 0, false},
        {DisplayMode::BlBright, 0x0097, false, 7, 9, false},
        {DisplayMode::BlDim, 0x0097, true, 1, 1, false},
        {DisplayMode::BlDim, 0x0097, false, 7, 1, false},
        // Mode 4: bit 7 is the bright background bit; bits 8 and 9 ignored.
        {DisplayMode::Bg, 0x03F7, true, 7, 15, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " attr " << std::hex << c.attr
                                        << " phase " << c.phaseOn);
        RunColours rc = ResolveRunColours(c.attr, c.mode, c.phaseOn);
        EXPECT_EQ(rc.foreground, c.fg);
        EXPECT_EQ(rc.background, c.bg);
        EXPECT_EQ(rc.underline, c.underline);
    }
}

TEST(Colours, DefaultsModeNamesAndCursorSwap) {
    EXPECT_EQ(DefaultPalette()[7], 0xC0C0C0u);
    EXPECT_EQ(DefaultPalette()[9], 0x0000FFu);
    EXPECT_EQ(DefaultColourTable()[4], 0x78);
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(DisplayModeFromName(DisplayModeName(DisplayMode(m))), DisplayMode(m));
    EXPECT_FALSE(DisplayModeFromName("BRIGHT"));
    EXPECT_FALSE(DisplayModeFromByte(6));
    // Foreground and background swap, intensity goes, bit 7 and up stay.
    EXPECT_EQ(SwapCursorColours(0x001F), 0x00F1 & 0xFF77);
    EXPECT_EQ(SwapCursorColours(0x03A9), 0x039A & ~0x08);
}

TEST(Colours, SetColourArguments) {
    struct Case {
        const char* arg;
        bool characterAttributes;
        std::optional<CurrentColour> result;
    };
    const Case cases[] = {
        {"", true, CurrentColour{0, 0}},         {"normal", false, CurrentColour{254, 0}},
        {"1Fh", true, CurrentColour{255, 0x1F}}, {"31", true, CurrentColour{255, 31}},
        {"65535", true, CurrentColour{255, 0xFFFF}},
        {"65536", true, std::nullopt},           {"1F", true, std::nullopt},
        {"GGH", true, std::nullopt},             {"BLUE", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        auto r = ParseSetColour(c.arg, c.characterAttributes);
        ASSERT_EQ(r.has_value(), c.result.has_value());
        if (r) {
            EXPECT_EQ(r->attributeIndex, c.result->attributeIndex);
            EXPECT_EQ(r->explicitColour, c.result->explicitColour);
        }
    }
}

}  // namespace
}  // namespace qw::display
