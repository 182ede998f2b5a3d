#include "print/text_layout.h"

#include <gtest/gtest.h>

#include "platform/headless/recording_printer.h"
#include "print/page_geometry.h"
#include "print_fixture.h"

namespace qw::print {
namespace {

using platform::RecordingDesktop;

TEST(ComputeGeometry, PitchAndSpacing) {
    struct Case {
        int longest;
        int pageLength;
        Orientation orientation;
        int charWidth;
        int lineHeight;
        int pageLines;
        bool landscape;
    } cases[] = {
        {80, 0, Orientation::kUnset, 30, 47, 66, false},   // 10 cpi; 66 lines fill 10.5 in
        {132, 66, Orientation::kUnset, 18, 47, 66, false}, // 16.5 cpi needed: width / 132
        {200, 60, Orientation::kUnset, 30, 50, 60, false}, // 25 cpi is too small: 10 cpi; 60 lines at 6 lpi
        {132, 90, Orientation::kAuto, 0, 0, 0, true},      // above 16 cpi in portrait: turn the page
        {100, 90, Orientation::kAuto, 24, 35, 90, false},  // 12.5 cpi stays portrait; 90 lines at 8.6 lpi
        {80, 200, Orientation::kUnset, 30, 50, 63, false}, // 200 lines would be too dense: 6 lpi
    };
    for (const auto& c : cases) {
        GeometryInput in;  // Letter at 300 dpi, 0.25 in offsets
        in.longestLine = c.longest;
        in.pageLength = c.pageLength;
        in.setup.orientation = c.orientation;
        std::vector<std::string> debug;
        Geometry g = ComputeGeometry(in, &debug);
        EXPECT_EQ(g.switchToLandscape, c.landscape) << c.longest;
        if (c.landscape) continue;
        EXPECT_EQ(g.charWidth, c.charWidth) << c.longest;
        EXPECT_EQ(g.lineHeight, c.lineHeight) << c.longest;
        EXPECT_EQ(g.pageLines, c.pageLines) << c.longest;
    }
}

TEST(ComputeGeometry, Margins) {
    GeometryInput in;
    in.longestLine = 60;
    in.leftMarginPoints = 72;   // one inch from the edge: 300 dots, 225 inside the offset
    in.topMarginPoints = 9;     // inside the printer's offset: none
    Geometry g = ComputeGeometry(in, nullptr);
    EXPECT_EQ(g.leftMargin, 225);
    EXPECT_EQ(g.topMargin, 0);
    in.niceMargins = true;      // centred, at most half an inch less the offset
    g = ComputeGeometry(in, nullptr);
    EXPECT_EQ(g.leftMargin, 75);
}

struct LayoutTest : ::testing::Test {
    LayoutTest() {
        canvas = desktop.Open({}, nullptr);
        layout.geometry.charWidth = 30;
        layout.geometry.lineHeight = 50;
        layout.geometry.leftMargin = 100;
        layout.geometry.pageLines = 3;
    }
    const std::vector<RecordingDesktop::Text>& Texts(std::size_t page = 0) {
        return desktop.documents[0].pages.at(page).texts;
    }
    RecordingDesktop desktop;
    std::unique_ptr<platform::PrintCanvas> canvas;
    TextLayout layout;
};

TEST_F(LayoutTest, ControlsMoveOnTheGrid) {
    ASSERT_TRUE(LayoutText(*canvas, layout, u"ab\tc\bX\r__\n"));
    const auto& t = Texts();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].text, u"ab");
    EXPECT_EQ(t[0].x, 100);
    EXPECT_EQ(t[1].text, u"c");
    EXPECT_EQ(t[1].x, 100 + 8 * 30);  // column 9
    EXPECT_EQ(t[2].x, 100 + 8 * 30);  // BS: over the c
    EXPECT_EQ(t[3].text, u"__");      // CR: over the start of the line
    EXPECT_EQ(t[3].x, 100);
    EXPECT_EQ(t[3].y, 0);
    ASSERT_TRUE(LayoutText(*canvas, layout, u"second\n"));
    EXPECT_EQ(Texts().back().y, 50);
}

TEST_F(LayoutTest, PagesEndAtTheBottomAndAtFormFeeds) {
    ASSERT_TRUE(LayoutText(*canvas, layout, u"1\r\n2\r\n3\r\n4\r\n5\f6\r\n"));
    const auto& pages = desktop.documents[0].pages;
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(RecordingDesktop::Lines(pages[0]), (std::vector<std::u16string>{u"1", u"2", u"3"}));
    EXPECT_EQ(RecordingDesktop::Lines(pages[1]), (std::vector<std::u16string>{u"4", u"5"}));
    EXPECT_EQ(RecordingDesktop::Lines(pages[2]), (std::vector<std::u16string>{u"6"}));
    EXPECT_EQ(pages[2].texts[0].y, 0);
}

TEST_F(LayoutTest, IncompleteLineWaitsForTheRest) {
    ASSERT_TRUE(LayoutText(*canvas, layout, u"Tot"));
    EXPECT_TRUE(desktop.documents[0].pages.empty());
    ASSERT_TRUE(LayoutText(*canvas, layout, u"al\r\n"));
    EXPECT_EQ(Texts()[0].text, u"Total");
    ASSERT_TRUE(LayoutText(*canvas, layout, u"end"));
    ASSERT_TRUE(FlushLayout(*canvas, layout));
    EXPECT_EQ(Texts().back().text, u"end");
}

TEST_F(LayoutTest, FigureSpacesAfterFs) {
    ASSERT_TRUE(LayoutText(*canvas, layout, u"\x1c  -12 x-\r\n"));
    EXPECT_EQ(Texts()[0].text, u"\u2007\u2007\u201212 x-");
}

TEST_F(LayoutTest, OddPagesTakeTheGutter) {
    layout.gutterDots = 40;
    ASSERT_TRUE(LayoutText(*canvas, layout, u"odd\r\feven\r\fodd\r\n"));
    EXPECT_EQ(Texts(0)[0].x, 140);
    EXPECT_EQ(Texts(1)[0].x, 100);
    EXPECT_EQ(Texts(2)[0].x, 140);
}

struct Utf8StreamTest : PrintFixture, ::testing::Test {};

TEST_F(Utf8StreamTest, SequenceSplitBetweenTexts) {
    UseWizard(false);
    ASSERT_TRUE(PrintText(state, "caf\xc3", {true, true}));
    ASSERT_TRUE(PrintText(state, "\xa9\r\n", {true, true}));
    ASSERT_TRUE(CloseJob(state, false));
    EXPECT_EQ(RecordingDesktop::Lines(desktop.documents[0].pages[0]), std::vector<std::u16string>{u"caf\u00e9"});
}

}  // namespace
}  // namespace qw::print
