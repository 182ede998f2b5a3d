#include "display/display_settings.h"

#include <gtest/gtest.h>

namespace qw::display {
namespace {

namespace st = settings;

TEST(DisplaySettings, DefaultRecordGivesTheWindowDefaults) {
    DisplaySettings s = DisplaySettingsFromRecord(st::Defaults());
    const DisplaySettings d;
    EXPECT_EQ(s.face, d.face);
    EXPECT_EQ(s.narrow.fontHeight, 12);
    EXPECT_EQ(s.narrow.fontWidth, 8);
    EXPECT_EQ(s.wide.fontHeight, 6);
    EXPECT_EQ(s.wide.fontWidth, 0);
    EXPECT_EQ(s.narrow.left, kUnsetPosition);
    EXPECT_EQ(s.windowStyle, 0x00CF0000u);
    EXPECT_EQ(s.mode, DisplayMode::Full);
    EXPECT_EQ(s.palette, DefaultPalette());
    EXPECT_TRUE(s.statusLine);
    EXPECT_FALSE(s.gauge);
    EXPECT_TRUE(s.blinkingCursor);
    EXPECT_FALSE(s.blockCursor);
    EXPECT_EQ(s.picture.contrast, 1000);
}

TEST(DisplaySettings, FieldsAndTheWayBack) {
    st::Record r = st::Defaults();
    st::Set(r, st::kScreenFontFace, "DejaVu Sans Mono");
    st::Set(r, st::kDisplayMode, uint8_t(9));  // damaged: full attributes
    st::Set(r, st::kSteadyCursor, true);
    st::Set(r, st::kPalette, 1, 0x00FF8040u);  // 0x00BBGGRR
    st::Set(r, st::kPicturePosition, 1, uint32_t(0xFFFF0028));  // right 40, bottom -1
    DisplaySettings s = DisplaySettingsFromRecord(r);
    EXPECT_EQ(s.face, "DejaVu Sans Mono");
    EXPECT_EQ(s.mode, DisplayMode::Full);
    EXPECT_FALSE(s.blinkingCursor);
    EXPECT_EQ(s.palette[1], 0x4080FFu);
    EXPECT_EQ(s.picture.placeRight, 40);
    EXPECT_EQ(s.picture.placeBottom, -1);

    s.narrow = {20, 10, true, true, 5, 6, 700, 500};
    s.mode = DisplayMode::BlDim;
    s.palette[2] = 0x123456;
    StoreDisplaySettings(r, s);
    DisplaySettings back = DisplaySettingsFromRecord(r);
    EXPECT_EQ(back.narrow.fontHeight, 20);
    EXPECT_TRUE(back.narrow.maximized);
    EXPECT_EQ(back.narrow.left, 5);
    EXPECT_EQ(back.narrow.height, 500);
    EXPECT_EQ(back.mode, DisplayMode::BlDim);
    EXPECT_EQ(back.palette[2], 0x123456u);
    EXPECT_EQ(st::Get(r, st::kPalette, 2), 0x00563412u);
}

}  // namespace
}  // namespace qw::display
