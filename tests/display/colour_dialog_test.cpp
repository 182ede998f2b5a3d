#include "display/colour_dialog.h"

#include <gtest/gtest.h>

namespace qw::display {
namespace {

TEST(ColourDialog, LabelsAndNames) {
    EXPECT_EQ(ColourEntryLabel(0), "Normal Text");
    EXPECT_EQ(ColourEntryLabel(3), "Bold Blink");
    EXPECT_EQ(ColourEntryLabel(8), "Underline");
    EXPECT_EQ(ColourEntryLabel(15), "Bold Blink Reverse Underline");
    EXPECT_EQ(PaletteColourName(7), "Light Gray");
    EXPECT_EQ(PaletteColourName(14), "Yellow");
}

TEST(ColourDialog, AttributeTypeRoundTripsEveryMode) {
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(ModeForAttributeType(AttributeTypeForMode(DisplayMode(m))), DisplayMode(m));
    // "Off" ignores the bright box: bit 7 is the bright background then.
    EXPECT_EQ(ModeForAttributeType({false, AttributeType::Bit7::Off, true}), DisplayMode::Bg);
}

TEST(ColourDialog, EntryColoursPerMode) {
    struct Case {
        DisplayMode mode;
        uint16_t entry;
        EntryColours colours;
    };
    const Case cases[] = {
        {DisplayMode::Full, 0x0317, {7, 1, true, true}},
        {DisplayMode::Full, 0x00F0, {0, 15, false, false}},
        {DisplayMode::UlDim, 0x0097, {7, 1, false, true}},
        {DisplayMode::BlBright, 0x0097, {7, 1, true, false}},
        {DisplayMode::Bg, 0x0097, {7, 9, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        EXPECT_EQ(SplitEntry(c.entry, c.mode), c.colours);
        EXPECT_EQ(JoinEntry(c.colours, c.mode), c.entry);
    }
}

TEST(ColourDialog, DefaultsAreConvertedFromFullAttributes) {
    EXPECT_EQ(DefaultsForMode(false, DisplayMode::Full, nullptr), ColourDefaultsMode5());
    int calls = 0;
    ColourTableConverter convert = [&](const ColourTable& t, DisplayMode from, DisplayMode to) {
        ++calls;
        EXPECT_EQ(from, DisplayMode::Full);
        EXPECT_EQ(to, DisplayMode::BlDim);
        ColourTable out = t;
        out[0] = 0x42;
        return out;
    };
    EXPECT_EQ(DefaultsForMode(true, DisplayMode::BlDim, convert)[0], 0x42);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace qw::display
